#pragma once
// The today widgets' tile renderers and their frames' rules open to tests.
// Each renderer draws one tile element of the tray's view; the food, water
// and weight renderers go through their refresh gates.
#include <cstdint>

#include "qx_private/qx_gui/qx_gui_app_common.h"
#include "source/pelu/libpelu/event/pelu.h"

// Activity tiles.
int32_t Wgt_Today_RenderSteps(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderFloors(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderDistance(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderCalories(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderAzm(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderHeartRate(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context);
int32_t Wgt_Today_RenderHourly(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderExercise(PELUview* view, PELUelementHandle tile);
// The calories goal in kilocalories from its threshold and the basal rate.
uint16_t Wgt_Today_CaloriesGoal(uint32_t threshold, uint16_t bmr);

// Food, water, weight, sleep and readiness tiles.
int32_t Wgt_Today_RenderFood(PELUview* view, PELUelementHandle tile, uint8_t animate);
int32_t Wgt_Today_RenderWater(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context, uint8_t animate);
int32_t Wgt_Today_RenderWeight(PELUview* view, PELUelementHandle tile, tQxGuiAppContext* context, uint8_t animate);
int32_t Wgt_Today_RenderSleep(PELUview* view, PELUelementHandle tile);
int32_t Wgt_Today_RenderReadiness(PELUview* view, PELUelementHandle tile);
// Water in microlitres as tenths of the unit (0 fluid ounces, 1 millilitres, 2 cups).
uint32_t Wgt_Today_WaterTenths(int32_t microlitres, uint32_t divisor);
// Thousandths of a unit as whole and tenth, rounded half up with the carry.
void Wgt_Today_WeightTenths(int32_t thousandths, uint32_t* whole, uint32_t* tenth);
// The day the weight goal was first reached lies today (the file kept for it).
bool Wgt_Today_WeightGoalDay(tQxGuiAppContext* context, uint32_t record_time);
constexpr const char* WGT_WEIGHT_GOAL_FILE = "/private/data/weight.dat";
// The refresh gates back to 0 (a new tray process).
void Wgt_Today_ResetGates();

// Cycle tile.
int32_t Wgt_Today_RenderCycle(PELUview* view, PELUelementHandle tile);

// The three widgets' settings views.
int32_t Wgt_TodayCoreSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time, uint32_t code,
                                      int64_t value, int64_t data1, int64_t data2);
int32_t Wgt_TodayAdvancedSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                          uint32_t code, int64_t value, int64_t data1, int64_t data2);
int32_t Wgt_TodayLoggingSettingsCallback(PELUview* view, uint32_t element, void* application, int64_t time,
                                         uint32_t code, int64_t value, int64_t data1, int64_t data2);
constexpr const char* WGT_TODAY_CORE_SETTINGS_VIEW = "./Resources/widget_tray/today/today_core_settings.view";
constexpr const char* WGT_TODAY_ADVANCED_SETTINGS_VIEW = "./Resources/widget_tray/today/today_advanced_settings.view";
constexpr const char* WGT_TODAY_LOGGING_SETTINGS_VIEW = "./Resources/widget_tray/today/today_logging_settings.view";

// The widgets' kept state as at the process's start (tests).
void Wgt_Today_ResetProcessState();
// A widget's page-id list as handed to the tray ("" before its init).
const char* Wgt_Today_PageIds(const char* widget_id);

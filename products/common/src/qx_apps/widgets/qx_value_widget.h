#pragma once
// Value widgets: the shared handler of every value type, the text writer that
// fills a widget's plain text children or its text block, and the
// "large-value"/"medium-value" text blocks that fit a value line into their
// width by stepping font sizes down.
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// A unit label: 1 id (always id 0) or 3 ids (id 1 for a value of exactly 1,
// id 2 above 1, id 0 otherwise). A count of 0 is no label.
struct tQxUnitLabel {
    const uint32_t* ids;
    uint32_t count;
};
// One unit row: the label of a "large-value" block, and the label of a
// "medium-value" block and of the plain unit text.
struct tQxUnitRow {
    tQxUnitLabel large;
    tQxUnitLabel medium;
};
constexpr uint32_t QX_UNIT_LABEL_SIZE = 48;

// A type's formatter: formats the widget's `value` by its `mode` and hands the
// texts to ValueWidget_UpdateTexts; 0, or 22 for a missing element.
typedef int32_t (*tQxValueFormatter)(PELUview* view, int32_t element, int64_t time, uint32_t word);

// The shared handler; `formatter` and `word` are the type's.
int32_t ValueWidgetContainerEvent(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                  int64_t length, int64_t argument, int64_t data, tQxValueFormatter formatter,
                                  uint32_t word);
// Writes the texts: into the first text block of the widget, else into the
// value text ("text" or value_id) and the unit text ("unit" or unit_id).
// A unit row chooses the labels by the widget's value; without one `label`
// is used.
void ValueWidget_UpdateTexts(PELUview* view, int32_t element, int64_t time, const tQxUnitRow* row, const char* value_id,
                             const char* unit_id, const char* value_text, const char* label, const char* small);
// The text of a unit label for a value into out (QX_UNIT_LABEL_SIZE bytes); false
// when the label is absent or its text cannot be read.
bool ValueWidget_UnitLabel(const tQxUnitLabel* label, int64_t value, char* out);

// The text setter of a block: 0, or 22 for an element that is not an svg or use
// block of type "large-value"/"medium-value".
int32_t ValueWidget_SetTextStrings(PELUview* view, int32_t block, const char* primary, const char* small,
                                   const char* label);
// By offset (0 stands for none) and by element handle.
int32_t LargeValueWidget_SetTextStrings(PELUview* view, int32_t block, const char* primary, const char* small,
                                        const char* label);
int32_t MediumValueWidget_SetTextStrings(PELUview* view, int32_t block, const char* primary, const char* small,
                                         const char* label);
int32_t LargeValueWidget_SetTextStringsForHandle(PELUview* view, PELUelementHandle block, const char* primary,
                                                 const char* small, const char* label);
int32_t MediumValueWidget_SetTextStringsForHandle(PELUview* view, PELUelementHandle block, const char* primary,
                                                  const char* small, const char* label);
// The handler of the "large-value" and "medium-value" rows.
int32_t ValueWidgetEventHandler(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code,
                                int64_t length, int64_t argument, int64_t data);

// Helpers the value, heart-rate and stat families share.
// True when the element's widget type is `type`.
bool QxValue_IsType(PELUview* view, int32_t element, const char* type);
// The first element of the subtree (the root excluded) with this id, in document
// order, skipping defs, mask and symbol subtrees; PELU_REF_UNDEFINED when none.
int32_t QxValue_FindById(PELUview* view, int32_t root, const char* id);
// The same, without entering subtrees of elements that have an id.
int32_t QxValue_FindChildById(PELUview* view, int32_t root, const char* id);
// The first svg or use element of the type in the subtree, not entering other
// svg or use elements; PELU_REF_UNDEFINED when none.
int32_t QxValue_FindBlock(PELUview* view, int32_t root, const char* type);
// "settext" to an element: a widget through call_event_handler, a text element
// through default_widget_event.
int32_t QxValue_SetText(PELUview* view, int32_t source, int32_t element, int64_t time, const char* text);
// Shows (2) or hides (224) an element.
void QxValue_SetDisplay(PELUview* view, int32_t element, uint32_t display);
// The widget's `value` and `mode` words as i32 (0x80000000 when undefined).
int32_t QxValue_Get(PELUview* view, int32_t element, uint32_t attribute);
void QxValue_Set(PELUview* view, int32_t element, uint32_t attribute, int32_t value);

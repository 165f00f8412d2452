#pragma once
// The "qx-app-view" widget type: the root of an application's view and the
// transitions between views (animation groups of the two views, touch input
// off while the incoming group runs, the previous view brought back or
// unloaded when its group ends).
#include <cstdint>

#include "source/pelu/libpelu/event/pelu_event.h"

// The private data of a "qx-app-view" element (data-size 4).
struct AppViewCb {
    uint8_t transition_mode;
    uint8_t notify;  // bit 0: the transition was skipped, tell the application at once
    uint8_t unused[2];
};
static_assert(sizeof(AppViewCb) == 4, "the app view's private data is 4 bytes");

constexpr uint8_t kAppViewTransitNone = 0;
constexpr uint8_t kAppViewTransitReplace = 8;  // added to a mode: unload the previous view at the end
constexpr int32_t kAppViewNone = static_cast<int32_t>(0x80000000u);

int32_t AppViewGetCb(PELUview* view, int32_t source, int32_t element, int64_t time, uint32_t code, int64_t value,
                     int64_t first, int64_t second);
// The element offset of the view's app view (kAppViewNone when none) and its data.
int32_t AppViewFindWidgetOffset(PELUview* view, AppViewCb** cb);
// Loads a view from the current one with a transition; the load's status, 22
// when the current view has no app view.
int32_t AppView_LoadView(PELUview* view, void* owner, PELUappViewCallback user, const char* path, uint32_t flags,
                         uint8_t mode);
void AppViewEndAnimations(PELUview* view, uint8_t mode);
// Closes the view with the reverse transition (or at once); 22 while a transition runs.
int32_t AppView_CloseView(PELUview* view, uint8_t mode);
bool AppView_IsTransitionActive(PELUview* view);
PELUview* AppView_GetViewBelow(PELUview* view);
PELUview* AppView_GetStackViewBelow(PELUview* view);
bool AppView_StartTransition(PELUview* incoming, PELUview* previous, uint8_t mode);
// Starts (true) or ends the group of a prefix; true when its first element exists.
bool AppView_AnimateGroup(PELUview* view, const char* prefix, bool start);
int32_t AppView_FadeOut(PELUview* view, void* owner, PELUappViewCallback callback, const char* path, uint32_t fifth,
                        uint8_t mode);
int32_t AppView_SlideOut(PELUview* view, uint32_t flag);
int32_t AppView_Query(PELUview* view);

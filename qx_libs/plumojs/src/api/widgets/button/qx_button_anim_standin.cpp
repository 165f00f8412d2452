// Stand-in bodies of the widget library's button animations until the widget
// library provides them.
#include "qx_libs/plumojs/src/api/widgets/button/qx_button_anim.h"

#include "source/pelu/libpelu/event/event_api.h"

int32_t Qxgui_Button_AnimatePress(PELUview* view, int32_t element, int32_t pressed, int32_t animate) {
    return animate_widget(view, element, pressed != 0 ? 24 : 25, animate == 0 ? 3 : 0);
}

int32_t Qxgui_Button_AnimateActive(PELUview* view, int32_t element, int32_t active) {
    return animate_widget(view, element, active != 0 ? 26 : 27, 0);
}

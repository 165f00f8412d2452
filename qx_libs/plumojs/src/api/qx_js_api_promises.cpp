#include "qx_libs/plumojs/src/api/qx_js_api_promises.h"

eQxStatus Qx_JsRepl_Init() { return kqx_ok; }

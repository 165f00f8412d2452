#include "qx_private/qx_service/qx_service_user_tutorial.h"

eQxStatus Qx_ServiceUserTutorial_Init() { return kqx_ok; }

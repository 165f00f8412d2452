#include "products/common/src/vimo_stubs/test_commands/qxsys_mfgSimXmlTable.h"

void Qx_MfgSimXml_Init() {}

// The simulator's process entry point.
#include "products/common/src/vimo_stubs/qx_sim_startup.h"

int main(int argc, char** argv) { return Qx_Sim_Main(argc, argv); }

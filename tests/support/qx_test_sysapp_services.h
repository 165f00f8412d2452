#pragma once
// The services the system application's popup catalogue registers with at
// start (the goals need their store): start-up brings them up before the
// system application's thread runs; a test on its own thread starts them here.

// Opens the store and the settings manager once per process and (re)starts
// the goals service.
void QxTest_StartSysAppServices();

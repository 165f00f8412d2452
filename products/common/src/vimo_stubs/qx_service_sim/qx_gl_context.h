#pragma once
// The lock on the window's one OpenGL context: a thread that draws, reads back
// or writes a frame takes it, and the context is current on that thread while
// it holds the lock. Defined by the window shell (qx_service_sdl.cpp).

// Takes the GL lock and makes the context current on the calling thread (recursive).
void Qx_ServiceSdl_GlContextAcquire();
// Releases one level of the GL lock; the context stops being current with the last.
void Qx_ServiceSdl_GlContextRelease();

// The library functions written natively: step routines over the native
// protocol of the interpreter, each in a record of flag word 64 that may
// hold a script version to hand over to.
#pragma once

struct ScriptEngineGlobals;

// Fills the natives' slots of the library codes; raises -2.
void FillNativeLibraryCodes(ScriptEngineGlobals& globals);

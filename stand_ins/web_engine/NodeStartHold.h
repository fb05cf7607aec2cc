#pragma once
// The engine's start held by a test (NODE_START_HOLD_VARIABLE, NodeTestControl.h).

// Called by wkeInitializeEx on the thread that starts the engine: without the variable
// it returns at once; with it, once the test released the start (or after two minutes,
// or at once when the test's events cannot be opened).
void HoldEngineStartForTest();

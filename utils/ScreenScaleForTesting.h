#pragma once
// Tests only: the screen width factor (Utility.h, GetScreenWidthScale) pinned in place
// of the screen's; 0 measures the screen again. UI thread.
void SetScreenWidthScaleForTesting(float factor);

#pragma once
#include <windows.h>

#include <bitset>

namespace SkinUI {

// A key that was already down when a system box of this thread (MessageBox and its kin,
// dialog class "#32770") got the keyboard does not act in it: the box drops the key's
// repeats until the key is released, so a Return held on the button that opened a
// question never answers it. A key pressed while the box is up acts as usual, its repeats
// too (Tab held moves on). The program's own windows keep the same rule in their
// controls (IsKeyRepeat). Made on the stack around the call that runs the box, for the
// length of the box; scopes nest (the innermost one judges). UI thread only.
class HeldKeyGuard {
public:
    HeldKeyGuard();
    ~HeldKeyGuard();
    HeldKeyGuard(const HeldKeyGuard&) = delete;
    HeldKeyGuard& operator=(const HeldKeyGuard&) = delete;

    // Whether a message the box's loop took from the queue is the repeat of a key that
    // was down before the box had it (and must not reach the box). Notes the presses and
    // releases the box sees.
    bool Drops(const MSG& msg);

private:
    static LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam);

    HeldKeyGuard* m_outer;
    HHOOK m_hook = nullptr;
    std::bitset<256> m_pressedHere;  // keys whose press the box saw, until their release
};

}  // namespace SkinUI

#pragma once
// The web dialog as the phone lesson window holds it (windows/DetailDialog): a handle
// on a MeetingDialogUI that reads "gone" once the dialog has deleted itself.
#include <memory>
#include <string>

#include "meeting/WebWindow.h"
#include "windows/DetailDialog.h"

class MeetingDialogHandle : public DetailDialog {
public:
    // The maker the program registers: a web dialog of the page in the middle of the
    // screen (1080 x 876 at 1.35 times the opener's scale), shown with the focus.
    static std::unique_ptr<DetailDialog> Open(const std::string& url, float scale);

    bool IsOpen() const override;
    void Close() override;

private:
    WebWindowRef m_dialog;
};

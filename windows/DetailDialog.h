#pragma once
#include <memory>
#include <string>

// A web dialog showing one page, as the phone lesson window sees it. The meeting layer
// (meeting/MeetingDialogHandle over its web dialog) implements it and the program
// registers the maker at start-up, so that the lesson window opens one without
// depending on the layer above it. The dialog's window lives on its own; the handle
// only learns whether it is still there and may close it. UI thread only.
class DetailDialog {
public:
    // (page address, the opener's window scale): a new dialog showing the page.
    using Maker = std::unique_ptr<DetailDialog> (*)(const std::string& url, float scale);

    virtual ~DetailDialog() = default;
    // The dialog's window is still there.
    virtual bool IsOpen() const = 0;
    // Asks the dialog to close; nothing once it has gone.
    virtual void Close() = 0;

    static void SetMaker(Maker maker);
    // Null when no maker is registered or the dialog could not be made.
    static std::unique_ptr<DetailDialog> Open(const std::string& url, float scale);
};

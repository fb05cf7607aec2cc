#pragma once
#include "ui_framework/core/CControlUI.h"

struct IStream;
namespace Gdiplus {
class GpImage;
}

namespace SkinUI {

// Plays an animated image (GIF) with GDI+ ("GifAnim"): the file named by
// "bkimage" is read from the skin archive, the skin folder or the file
// system, and one frame is advanced per tick of control timer 100, each frame
// shown for its own delay. An image with one frame is drawn still. UI thread
// only.
class CGifAnimUI : public CControlUI {
public:
    static constexpr UINT FrameTimerId = 100;

    CGifAnimUI();
    ~CGifAnimUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetVisible(bool visible = true) override;
    void SetParentVisible(bool visible = true) override;
    // A playing animation taken out with keep lost its timer with the window
    // it left; attached again, it plays on from the frame it showed.
    void AttachManager(CSkinManager* manager, CControlUI* parent, bool init = true) override;
    void DoInit() override;
    void HandleEvent(TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    bool PaintSelf(HDC hdc, const RECT& area, CControlUI* stopControl) override;

    // A file name, not an image description. The image is loaded at the next
    // paint.
    void SetBkImage(LPCWSTR name);
    LPCWSTR GetBkImage() const { return m_imageName; }
    bool IsAutoPlay() const { return m_autoPlay; }
    void SetAutoPlay(bool on) { m_autoPlay = on; }
    bool IsAutoSize() const { return m_autoSize; }
    void SetAutoSize(bool on) { m_autoSize = on; }
    void PlayGif();
    void StopGif();

    bool HasImage() const { return m_image != nullptr; }
    bool IsPlaying() const { return m_playing; }
    UINT GetFrameCount() const { return m_frameCount; }
    UINT GetCurrentFrame() const { return m_currentFrame; }
    // How long the current frame is shown, in milliseconds (a delay of 0
    // counts as 100 ms); 0 without delays.
    UINT GetFramePeriod(UINT frame) const;

    // The delays of the frame-delay property record `property` (a GDI+
    // PropertyItem of `size` bytes with its value behind it): null unless it
    // is property 0x5100 of 32-bit values, holds one per frame, and its value
    // lies within the `size` bytes.
    static const UINT* FrameDelaysIn(const void* property, size_t size, UINT frameCount);

private:
    // Loads the named image; false (and no image) when it cannot be read,
    // decoded, has no frame or a frame-delay property that does not hold one
    // delay per frame.
    bool InitGifImage();
    void FreeImage();
    bool StartFrameTimer();
    void FollowVisibility();

    Gdiplus::GpImage* m_image = nullptr;
    IStream* m_stream = nullptr;         // the image's bytes; lives as long as the image
    UINT m_frameCount = 0;
    UINT m_currentFrame = 0;
    void* m_delayProperty = nullptr;     // the PropertyItem of property 0x5100 and its value (malloc)
    const UINT* m_delays = nullptr;      // inside m_delayProperty, m_frameCount entries
    CUiString m_imageName;
    bool m_autoPlay = true;
    bool m_autoSize = false;
    bool m_playing = false;
};

}  // namespace SkinUI

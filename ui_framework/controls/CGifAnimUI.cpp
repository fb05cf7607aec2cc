// CGifAnimUI: animated images through the GDI+ flat API. The frame-delay
// property is read only within the length GDI+ gives for it, and an image
// whose delays do not cover its frames is refused, so no frame is ever looked
// up past the end. UI thread only.
#include "ui_framework/controls/CGifAnimUI.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

// GDI+ needs the OLE declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objbase.h>
#include <objidl.h>
#include <propidl.h>
#include <gdiplus.h>

#include "ui_framework/controls/GdiplusStartup.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CSkinPainter.h"

namespace SkinUI {

namespace {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

const PROPID kFrameDelayProperty = 0x5100;
const WORD kPropertyTypeLong = 4;
// {6AEDBD6D-3FB5-418A-83A6-7F45229DC872}
const GUID kFrameDimensionTime = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
const UINT kZeroDelayPeriod = 100;

}  // namespace

CGifAnimUI::CGifAnimUI() = default;

CGifAnimUI::~CGifAnimUI()
{
    if (m_manager)
        m_manager->KillControlTimer(this, FrameTimerId);
    m_playing = false;
    FreeImage();
}

LPCWSTR CGifAnimUI::GetClassTag() const { return L"GifAnim"; }

LPVOID CGifAnimUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, L"GifAnim") == 0)
        return static_cast<CGifAnimUI*>(this);
    return CControlUI::QueryInterfaceByName(name);
}

void CGifAnimUI::FreeImage()
{
    if (m_image)
        GdipDisposeImage(m_image);
    m_image = nullptr;
    if (m_stream)
        m_stream->Release();
    m_stream = nullptr;
    std::free(m_delayProperty);
    m_delayProperty = nullptr;
    m_delays = nullptr;
    m_frameCount = 0;
    m_currentFrame = 0;
}

void CGifAnimUI::SetBkImage(LPCWSTR name)
{
    if (!name || m_imageName == name)
        return;
    m_imageName = name;
    StopGif();
    FreeImage();
    Redraw();
}

// Shown, the animation plays (whatever "autoplay" says); hidden, by itself or
// by a container above it, its timer stops: nobody sees the frames.
void CGifAnimUI::SetVisible(bool visible)
{
    CControlUI::SetVisible(visible);
    FollowVisibility();
}

void CGifAnimUI::SetParentVisible(bool visible)
{
    CControlUI::SetParentVisible(visible);
    FollowVisibility();
}

void CGifAnimUI::FollowVisibility()
{
    if (IsVisible())
        PlayGif();
    else
        StopGif();
}

void CGifAnimUI::AttachManager(CSkinManager* manager, CControlUI* parent, bool init)
{
    CControlUI::AttachManager(manager, parent, init);
    UINT_PTR running = 0;
    if (m_playing && manager && !manager->FindControlTimer(this, FrameTimerId, running))
        m_playing = StartFrameTimer();
}

void CGifAnimUI::DoInit() { InitGifImage(); }

UINT CGifAnimUI::GetFramePeriod(UINT frame) const
{
    if (!m_delays || frame >= m_frameCount)
        return 0;
    const unsigned long long ms = static_cast<unsigned long long>(m_delays[frame]) * 10;
    if (ms == 0)
        return kZeroDelayPeriod;
    return ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : static_cast<UINT>(ms);
}

bool CGifAnimUI::StartFrameTimer()
{
    return m_manager && m_manager->SetControlTimer(this, FrameTimerId, GetFramePeriod(m_currentFrame));
}

void CGifAnimUI::PlayGif()
{
    // One frame is a still image: there is nothing to play.
    if (m_playing || !m_image || !m_delays || m_frameCount < 2)
        return;
    m_playing = StartFrameTimer();
}

void CGifAnimUI::StopGif()
{
    if (!m_playing)
        return;
    if (m_manager)
        m_manager->KillControlTimer(this, FrameTimerId);
    m_currentFrame = 0;
    Redraw();
    m_playing = false;
}

void CGifAnimUI::HandleEvent(TUiEvent& event)
{
    // Only the frame timer is of interest; nothing goes on to the base.
    if (event.Type != TUiEventType::Timer || event.wParam != FrameTimerId)
        return;
    if (!m_manager || !m_image || m_frameCount == 0)
        return;
    m_manager->KillControlTimer(this, FrameTimerId);
    Redraw();
    m_currentFrame = (m_currentFrame + 1) % m_frameCount;
    m_playing = StartFrameTimer();
}

void CGifAnimUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    if (!name || !value)
        return;
    if (wcscmp(name, L"bkimage") == 0)
        SetBkImage(value);
    else if (wcscmp(name, L"autoplay") == 0)
        SetAutoPlay(CAttributeValue::IsTrue(value));
    else if (wcscmp(name, L"autosize") == 0)
        SetAutoSize(CAttributeValue::IsTrue(value));
    else
        CControlUI::ApplyAttribute(name, value);
}

const UINT* CGifAnimUI::FrameDelaysIn(const void* property, size_t size, UINT frameCount)
{
    if (!property || size < sizeof(PropertyItem) || frameCount == 0)
        return nullptr;
    PropertyItem item;
    std::memcpy(&item, property, sizeof(item));
    if (item.id != kFrameDelayProperty || item.type != kPropertyTypeLong)
        return nullptr;
    const unsigned long long needed = static_cast<unsigned long long>(frameCount) * sizeof(UINT);
    if (item.length < needed)
        return nullptr;
    // The value must lie wholly inside the buffer that holds the record.
    const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(property);
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(item.value);
    if (value < start + sizeof(PropertyItem) || value - start > size || size - (value - start) < needed ||
        value % alignof(UINT) != 0)
        return nullptr;
    return reinterpret_cast<const UINT*>(item.value);
}

bool CGifAnimUI::InitGifImage()
{
    if (m_image)
        return true;
    if (m_imageName.IsEmpty() || !EnsureGdiplus())
        return false;
    std::vector<unsigned char> bytes;
    if (!CSkinPainter::ReadSkinFileBytes(m_imageName, nullptr, bytes))
        return false;

    HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, bytes.size());
    if (!block)
        return false;
    std::memcpy(reinterpret_cast<void*>(block), bytes.data(), bytes.size());
    IStream* stream = nullptr;
    // The stream owns the block from here on and frees it when released.
    if (FAILED(::CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
        ::GlobalFree(block);
        return false;
    }
    GpImage* image = nullptr;
    if (GdipLoadImageFromStream(stream, &image) != Ok || !image) {
        stream->Release();
        return false;
    }
    m_image = image;
    m_stream = stream;

    // Frames along the first dimension; an image without any is refused.
    UINT dimensions = 0;
    UINT frames = 0;
    if (GdipImageGetFrameDimensionsCount(m_image, &dimensions) == Ok && dimensions > 0) {
        std::vector<GUID> ids(dimensions);
        if (GdipImageGetFrameDimensionsList(m_image, ids.data(), dimensions) == Ok &&
            GdipImageGetFrameCount(m_image, &ids[0], &frames) != Ok)
            frames = 0;
    }
    if (frames == 0) {
        FreeImage();
        return false;
    }
    m_frameCount = frames;

    // The frame delays, one 32-bit count of hundredths of a second per frame.
    // A still image has none; delays that are present must cover every frame
    // and lie inside the buffer GDI+ filled.
    UINT size = 0;
    if (GdipGetPropertyItemSize(m_image, kFrameDelayProperty, &size) == Ok && size > 0) {
        void* buffer = std::malloc(size);
        const UINT* delays = nullptr;
        if (buffer && size >= sizeof(PropertyItem) &&
            GdipGetPropertyItem(m_image, kFrameDelayProperty, size, static_cast<PropertyItem*>(buffer)) == Ok)
            delays = FrameDelaysIn(buffer, size, m_frameCount);
        if (!delays) {
            std::free(buffer);
            FreeImage();
            return false;
        }
        m_delayProperty = buffer;
        m_delays = delays;
    }

    if (m_autoSize) {
        UINT width = 0;
        UINT height = 0;
        GdipGetImageWidth(m_image, &width);
        GdipGetImageHeight(m_image, &height);
        SetFixedWidth(static_cast<int>(width));
        SetFixedHeight(static_cast<int>(height));
    }
    if (m_autoPlay && m_delays && IsVisible())
        PlayGif();
    return true;
}

bool CGifAnimUI::PaintSelf(HDC hdc, const RECT& /*area*/, CControlUI* /*stopControl*/)
{
    // No background, state image or border: the frame is all there is.
    if (!m_image)
        InitGifImage();
    if (!hdc || !m_image)
        return true;
    GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(hdc, &graphics) != Ok || !graphics)
        return true;
    // The frame that is due now is selected before it is drawn, so each frame
    // is on screen for its own delay.
    if (m_frameCount > 1)
        GdipImageSelectActiveFrame(m_image, &kFrameDimensionTime, m_currentFrame);
    GdipDrawImageRectI(graphics, m_image, m_itemRect.left, m_itemRect.top, m_itemRect.right - m_itemRect.left,
                       m_itemRect.bottom - m_itemRect.top);
    GdipDeleteGraphics(graphics);
    return true;
}

}  // namespace SkinUI

#pragma once
#include <windows.h>

namespace SkinUI {

// Owns one GDI object (bitmap, pen, brush, region, font) and deletes it.
template <class T>
class GdiHandle {
public:
    GdiHandle() = default;
    explicit GdiHandle(T handle) : m_handle(handle) {}
    ~GdiHandle() { Reset(); }
    GdiHandle(const GdiHandle&) = delete;
    GdiHandle& operator=(const GdiHandle&) = delete;
    GdiHandle(GdiHandle&& other) noexcept : m_handle(other.Release()) {}
    GdiHandle& operator=(GdiHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    T Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    T Release()
    {
        T h = m_handle;
        m_handle = nullptr;
        return h;
    }
    void Reset(T handle = nullptr)
    {
        if (m_handle)
            ::DeleteObject(m_handle);
        m_handle = handle;
    }

private:
    T m_handle = nullptr;
};

// A memory DC made with CreateCompatibleDC and deleted with DeleteDC.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatibleWith) : m_hdc(::CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDC()
    {
        if (m_hdc)
            ::DeleteDC(m_hdc);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const { return m_hdc; }
    explicit operator bool() const { return m_hdc != nullptr; }

private:
    HDC m_hdc;
};

// Selects an object into a DC and selects the previous one back when it ends.
class SelectGuard {
public:
    SelectGuard(HDC hdc, HGDIOBJ object) : m_hdc(hdc), m_old(object ? ::SelectObject(hdc, object) : nullptr) {}
    ~SelectGuard()
    {
        if (m_old && m_old != HGDI_ERROR)
            ::SelectObject(m_hdc, m_old);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC m_hdc;
    HGDIOBJ m_old;
};

}  // namespace SkinUI

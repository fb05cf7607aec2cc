#pragma once
#include "services/AgendaInfo.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/INotifyUI.h"

namespace SkinUI {
class CLabelUI;
}  // namespace SkinUI

// One lesson row of a period card in the phone lesson window: its time range and its
// title, built from "skin/login_phone_lesson_item_ui.xml" when the row joins the built
// window. Owned by the card's lesson box. UI thread only.
class LoginPhoneLessonUI : public SkinUI::CContainerUI, public SkinUI::INotifyUI {
public:
    static constexpr const wchar_t* kLayout = L"skin/login_phone_lesson_item_ui.xml";
    static constexpr const wchar_t* kCardClass = L"LoginPhoneLesson";

    explicit LoginPhoneLessonUI(AgendaLessonInfo lesson);
    ~LoginPhoneLessonUI() override;

    void DoInit() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    // Answers only its own word and the plain control's, never the container's.
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    virtual LPCWSTR GetCardClass() const;

    const AgendaLessonInfo& GetLesson() const { return lesson; }

private:
    SkinUI::CLabelUI* labLessonTitle = nullptr;
    SkinUI::CLabelUI* labLessonTime = nullptr;
    AgendaLessonInfo lesson;
    bool registered = false;
};

// Builds an item layout as the single child of `card` (or leaves it without children
// when the layout cannot be built) and registers the card for the window's
// notifications. True when the layout was built.
bool BuildPhoneCard(SkinUI::CContainerUI* card, SkinUI::INotifyUI* receiver, const wchar_t* layout);

// "%.2d:%.2d-%.2d:%.2d": begin hour and minute, end hour and minute.
std::wstring PhoneTimeRangeText(const struct tm& begin, const struct tm& end);

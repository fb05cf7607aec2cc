// LoginPhoneLessonUI: one lesson row of a phone agenda card.
#include "windows/LoginPhoneLessonUI.h"

#include <cwchar>

#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CSkinBuilder.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"

using namespace SkinUI;

// The lesson row and the period card both call this from DoInit, passing themselves as card and
// receiver. A card that has no manager yet takes the same failure path as a layout that does not
// build.
bool BuildPhoneCard(CContainerUI* card, INotifyUI* receiver, const wchar_t* layout)
{
    CSkinManager* manager = card->GetManager();
    CSkinBuilder builder;
    CControlUI* root = manager ? builder.Build(layout, L"xml", nullptr, manager) : nullptr;
    if (!root) {
        LOG_ERROR(L"card layout not built: " << layout);
        card->RemoveAllChildren();
        return false;
    }
    card->AddChild(root);
    // Reached only on success, so a true result obliges the caller to take the receiver off the
    // manager again before it is destroyed.
    manager->AddNotifyReceiver(receiver);
    return true;
}

std::wstring PhoneTimeRangeText(const struct tm& begin, const struct tm& end)
{
    wchar_t text[32] = {};
    // Each part is padded to two digits: 9:05 to 10:30 gives "09:05-10:30".
    swprintf(text, sizeof(text) / sizeof(text[0]), L"%.2d:%.2d-%.2d:%.2d", begin.tm_hour, begin.tm_min, end.tm_hour,
             end.tm_min);
    return text;
}

LoginPhoneLessonUI::LoginPhoneLessonUI(AgendaLessonInfo info) : lesson(std::move(info)) {}

LoginPhoneLessonUI::~LoginPhoneLessonUI()
{
    // The manager must not go on notifying a freed row. When the build failed the row was never
    // added, so there is nothing to remove.
    if (registered && m_manager)
        m_manager->RemoveNotifyReceiver(this);
}

LPCWSTR LoginPhoneLessonUI::GetCardClass() const
{
    return kCardClass;
}

LPVOID LoginPhoneLessonUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, kCardClass) == 0)
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

void LoginPhoneLessonUI::DoInit()
{
    registered = BuildPhoneCard(this, this, kLayout);
    if (!registered)
        return;
    // Searched below this row only, since every lesson row is built from the same layout and
    // repeats these names.
    labLessonTitle = dynamic_cast<CLabelUI*>(m_manager->FindNamedControlBelow(this, L"lab_lesson_title"));
    labLessonTime = dynamic_cast<CLabelUI*>(m_manager->FindNamedControlBelow(this, L"lab_lesson_time"));
    if (labLessonTime)
        labLessonTime->SetText(PhoneTimeRangeText(lesson.startTime, lesson.endTime).c_str());
    if (labLessonTitle)
        labLessonTitle->SetText(Utf8ToWide(lesson.title).c_str());
}

void LoginPhoneLessonUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"windowinit")
        LOG_INFO(L"lesson row " << Utf8ToWide(lesson.title));
}

// LoginUI: the entries of the version service's events until the update prompts give
// them their handling; until then an entry only notes its call.
#include "windows/LoginUI.h"

#include "utils/Log.h"

bool LoginUI::OnNewVersion(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnIsLatestVersion(void*)
{
    LOG_INFO(L"");
    return true;
}

bool LoginUI::OnDownloadFinish(void*)
{
    LOG_INFO(L"");
    return true;
}

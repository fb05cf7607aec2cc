// The registry of the web dialog's maker (set once at start-up).
#include "windows/DetailDialog.h"

namespace {
DetailDialog::Maker g_maker = nullptr;
}

void DetailDialog::SetMaker(Maker maker)
{
    g_maker = maker;
}

std::unique_ptr<DetailDialog> DetailDialog::Open(const std::string& url, float scale)
{
    return g_maker ? g_maker(url, scale) : nullptr;
}

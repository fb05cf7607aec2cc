#pragma once
// The fake back end's realistic replies: a medical conference day with two rooms,
// Chinese titles and speakers. Each function returns the whole envelope.
#include <string>

#include <nlohmann/json.hpp>

namespace fake_backend {

struct DataContext {
    std::string root;       // "http[s]://127.0.0.1:PORT/"
    std::string imageBase;  // where image URLs point ("…/images/")
    std::string date;       // "YYYY-M-D"
    std::string aesKey;
};

std::string TodayText();
nlohmann::json MakeLoginReply(const DataContext& c);
nlohmann::json MakeZoomKeyReply(const DataContext& c);
nlohmann::json MakePhoneLoginReply(const DataContext& c);
nlohmann::json MakeAgendaByTokenReply(const DataContext& c);
nlohmann::json MakeAgendaSelectorReply(const DataContext& c, const std::string& channelNum);
nlohmann::json MakeUpdateReply(const DataContext& c);
nlohmann::json Envelope(int code, const std::string& msg, nlohmann::json data = nullptr);
// A small valid PNG (a vertical gradient), different per name.
std::string MakePng(const std::string& name);
std::string MeetingPanelPage();

}  // namespace fake_backend

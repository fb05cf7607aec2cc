// Reply data of the fake back end. Pure functions; any thread.
#include "fake_servers/backend/FakeBackendData.h"

#include <zlib.h>

#include <cstdint>
#include <ctime>

#include "fake_servers/backend/FakeBackend.h"
#include "utils/Utility.h"

using nlohmann::json;

namespace fake_backend {

namespace {

// The date is used as it stands, with no check or zero padding: "2024-11-6" and "08:30:00" give
// "2024-11-6 08:30:00".
std::string at(const DataContext& c, const char* time)
{
    return c.date + " " + time;
}

// One entry of the agenda selector's periods. The sample data passes speakerType 0 for talks and 1
// for the tea break.
json lesson(const DataContext& c, const char* id, const char* title, int speakerType, const char* room,
            const char* start, const char* end, std::initializer_list<const char*> speakers)
{
    // Starts as an explicit array so that a lesson without speakers, such as the tea break,
    // carries [] rather than null.
    json subRegists = json::array();
    // An empty name is not skipped: it yields an entry whose realname is "", which s-2003 uses.
    for (const char* s : speakers)
        subRegists.push_back({{"realname", s}, {"hospital", "北京协和医院"}});
    return {{"id", id},          {"title", title},          {"speakerType", speakerType},
            {"roomName", room},  {"startTime", at(c, start)}, {"endTime", at(c, end)},
            {"subRegists", subRegists}};
}

// The phone agenda's counterpart of lesson(): each talk is a title with a start and end pair, and
// carries no id, room or speaker names.
json phonePeriod(const DataContext& c, const char* title, const char* start, const char* end,
                 std::initializer_list<std::pair<const char*, std::pair<const char*, const char*>>> talks)
{
    json speakers = json::array();
    for (const auto& t : talks)
        speakers.push_back({{"title", t.first}, {"startTime", at(c, t.second.first)}, {"endTime", at(c, t.second.second)}});
    // The period parameter is the first two characters of the start time, so "08:30:00" gives
    // "period=08". The hour must therefore be written with two digits; "8:30:00" would give "8:".
    return {{"title", title},
            {"startTime", at(c, start)},
            {"endTime", at(c, end)},
            {"programUrl", c.root + "web/program/index.html?period=" + std::string(start).substr(0, 2)},
            {"sysSpeakerDTOList", speakers}};
}

// Nests meetings, rooms, periods and talks. Both the phone sign-in and the agenda by token return
// this array, so a change here shows in both replies.
json phoneAgenda(const DataContext& c)
{
    // The room number is the same as the meetingId in MakeLoginReply. The talks leave gaps on
    // purpose of neither list: 09:30 to 09:40 has no entry, and the second period ends at 12:00
    // although its last talk ends at 11:40.
    json room1 = {{"title", "第一会议室（国际厅）"},
                  {"roomNumber", "86123456789"},
                  {"roomPassword", "520131"},
                  {"periodList",
                   {phonePeriod(c, "上午第一场：心血管疾病诊疗进展", "08:30:00", "10:00:00",
                                {{"急性冠脉综合征的早期识别与处理", {"08:30:00", "09:00:00"}},
                                 {"心力衰竭药物治疗新指南解读", {"09:00:00", "09:30:00"}},
                                 {"讨论与答疑", {"09:40:00", "10:00:00"}}}),
                    phonePeriod(c, "上午第二场：高血压管理", "10:20:00", "12:00:00",
                                {{"难治性高血压的评估", {"10:20:00", "11:00:00"}},
                                 {"基层高血压管理实践", {"11:00:00", "11:40:00"}}})}}};
    json room2 = {{"title", "第二会议室"},
                  {"roomNumber", "86987654321"},
                  {"roomPassword", "778899"},
                  {"periodList",
                   {phonePeriod(c, "下午场：医学影像人工智能应用", "14:00:00", "16:30:00",
                                {{"深度学习在肺结节筛查中的应用", {"14:00:00", "14:40:00"}},
                                 {"影像组学与精准诊疗", {"14:40:00", "15:20:00"}},
                                 {"圆桌讨论：AI 辅助诊断的边界", {"15:40:00", "16:30:00"}}})}}};
    json item = {{"title", "2024 全国心血管与影像学术年会"}, {"roomList", {room1, room2}}};
    // A meeting with a single room and an empty roomPassword, so the sample also covers a room
    // without a password.
    json item2 = {{"title", "青年医师论坛"},
                  {"roomList",
                   {{{"title", "第三会议室"},
                     {"roomNumber", "86555000111"},
                     {"roomPassword", ""},
                     {"periodList",
                      {phonePeriod(c, "晚间专场：病例分享", "19:00:00", "20:30:00",
                                   {{"疑难病例：胸痛待查", {"19:00:00", "19:45:00"}},
                                    {"疑难病例：反复晕厥", {"19:45:00", "20:30:00"}}})}}}}}};
    return json::array({item, item2});
}

// Serves two ends in MakePng: the checksum that closes each PNG chunk, and a repeatable number
// derived from the image's name.
uint32_t crc(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Most significant byte first, the order PNG requires: 64 is written as 00 00 00 40. Each cast
// keeps the low eight bits of the shifted value.
void putU32(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Appends length, type, data and checksum. The type must point to at least four characters, since
// exactly four are read.
void chunk(std::string& png, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum below also covers the type. IEND thus
    // has length 0 but still a checksum over its four letters.
    putU32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    putU32(png, crc(body));
}

}  // namespace

// Local date without zero padding, the "YYYY-M-D" form of Options::agendaDate. For 6 November
// 2024, tm_year is 124 and tm_mon is 10, which gives "2024-11-6".
std::string TodayText()
{
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_s(&local, &now);
    return std::to_string(local.tm_year + 1900) + "-" + std::to_string(local.tm_mon + 1) + "-" +
           std::to_string(local.tm_mday);
}

// Null data leaves the "data" key out altogether; an empty array or object is still sent.
json Envelope(int code, const std::string& msg, json data)
{
    json reply = {{"code", code}, {"msg", msg}};
    if (!data.is_null())
        reply["data"] = data;
    return reply;
}

// The reply depends only on the context, so every room gets the same meetingId. The image name is
// appended directly to imageBase, which must therefore end with its separator.
json MakeLoginReply(const DataContext& c)
{
    return Envelope(0, "success",
                    {{"meetingId", "86123456789"},
                     {"meetingInfoURL", c.root + "web/meeting-panel/index.html"},
                     {"showOverTime", 1},
                     {"bgMode", 1},
                     {"bgURL", c.imageBase + "lecture_hall_blue.png"},
                     {"roomId", "R-20241116-01"},
                     {"countdown", 15},
                     {"isOpenCountDown", 1},
                     {"isOpenMinusCountdown", 1},
                     {"remindTime", 2},
                     {"remindContent", "发言时间即将结束，请注意控制时间"},
                     {"timeOutInterval", 5},
                     {"agendaSelectedMethod", 1}});
}

// The key and secret are enciphered with the context's aesKey on each call, so a reader needs that
// same key to recover them. The switches are the numbers 0 and 1 except isAutoLimitFPSWhenShare, a
// JSON boolean; the two kinds do not compare equal in tests.
json MakeZoomKeyReply(const DataContext& c)
{
    return Envelope(0, "success",
                    {{"appKey", Utility::encryptToBase64(kAppKey, c.aesKey.c_str())},
                     {"appSecret", Utility::encryptToBase64(kAppSecret, c.aesKey.c_str())},
                     {"mobileCodeUri", c.root + "velmora/api/sms/sendCode"},
                     // Hosts on this machine only: the login window pings each host
                     // listed (a name would be looked up through the system's resolver)
                     // and hands the SDK the support address.
                     {"supportUrl", c.root + "support"},
                     {"supportUrlList", {"127.0.0.1", "127.0.0.2", "127.0.0.3"}},
                     {"isOpenPhoneLogin", 1},
                     {"isOpenHardwareEncode", 0},
                     {"isAutoLimitFPSWhenShare", true},
                     {"limitFPSWhenShare", 7},
                     {"limitFPSWhenShareInHD", 6},
                     {"isShowSharingAppSelectWnd", 0}});
}

// Here the agenda sits under "agendaList", beside the token and the person's details.
json MakePhoneLoginReply(const DataContext& c)
{
    return Envelope(0, "success",
                    {{"token", kIssuedToken},
                     {"realname", "刘晓燕"},
                     {"hospitalname", "北京协和医院"},
                     {"agendaList", phoneAgenda(c)}});
}

// Here "data" is the agenda array itself, not an object around it.
json MakeAgendaByTokenReply(const DataContext& c)
{
    return Envelope(0, "success", phoneAgenda(c));
}

// channelNum has no influence: every meeting number gets the same two periods.
json MakeAgendaSelectorReply(const DataContext& c, const std::string& channelNum)
{
    const char* room1 = "第一会议室（国际厅）";
    const char* room2 = "第二会议室";
    // The lessons run back to back from 08:30 to 10:00, with the break as an entry of its own,
    // unlike in the phone agenda.
    json period1 = {{"id", "p-101"},
                    {"title", "上午第一场：心血管疾病诊疗进展"},
                    {"roomName", room1},
                    {"startTime", at(c, "08:30:00")},
                    {"endTime", at(c, "10:00:00")},
                    {"sysSpeakerDTOList",
                     {lesson(c, "s-1001", "急性冠脉综合征的早期识别与处理", 0, room1, "08:30:00", "09:00:00", {"王建国"}),
                      lesson(c, "s-1002", "心力衰竭药物治疗新指南解读", 0, room1, "09:00:00", "09:30:00",
                             {"李秀梅", "陈志强"}),
                      lesson(c, "s-1003", "茶歇", 1, room1, "09:30:00", "09:40:00", {}),
                      lesson(c, "s-1004", "讨论与答疑", 0, room1, "09:40:00", "10:00:00", {"张伟"})}}};
    // No lesson covers 15:20 to 15:40, so this period has a real gap between two entries.
    json period2 = {{"id", "p-102"},
                    {"title", "下午场：医学影像人工智能应用"},
                    {"roomName", room2},
                    {"startTime", at(c, "14:00:00")},
                    {"endTime", at(c, "16:30:00")},
                    {"sysSpeakerDTOList",
                     {lesson(c, "s-2001", "深度学习在肺结节筛查中的应用", 0, room2, "14:00:00", "14:40:00", {"赵敏"}),
                      lesson(c, "s-2002", "影像组学与精准诊疗", 0, room2, "14:40:00", "15:20:00", {"孙浩然"}),
                      lesson(c, "s-2003", "圆桌讨论：AI 辅助诊断的边界", 0, room2, "15:40:00", "16:30:00",
                             {"周丽", "吴建华", ""})}}};
    (void)channelNum;
    // The default ids must name entries that exist in the list: s-1001 is the first lesson of
    // p-101. Renaming either one above means changing it here too.
    return Envelope(0, "success",
                    {{"defaultSelectedPeriodId", "p-101"},
                     {"defaultSelectedSpeakerId", "s-1001"},
                     {"date", at(c, "08:00:00")},
                     {"periodList", {period1, period2}}});
}

json MakeUpdateReply(const DataContext& c)
{
    // The file name and the "version" field share one constant, so they stay in step:
    // "Brisvane_1.23.12001_setup.exe".
    std::string name = std::string("Brisvane_") + kOfferedVersion + "_setup.exe";
    return Envelope(0, "success",
                    {{"app",
                      {{"appintro", "1. 新增手机号登录后的课程列表\n2. 优化会议中的倒计时显示\n3. 修复若干已知问题"},
                       {"platform", "windows"},
                       {"version", kOfferedVersion},
                       {"url", c.root + "downloads/" + name},
                       {"updatetype", 1},
                       {"autoupdate", 0}}}});
}

// Builds a small gradient image in memory. The same name always gives the same pixels, so a test
// can compare the bytes served with a fresh call.
std::string MakePng(const std::string& name)
{
    const uint32_t width = 64, height = 36;
    // Only six bits of this value are used, as the red level (0 to 63), so different names
    // usually, but not necessarily, differ in colour.
    uint32_t seed = crc(name);
    std::string raw;
    // Each row is one filter byte plus 64 pixels of three bytes, 193 bytes in all, or 6948 for the
    // image. Green runs from 60 to 200 and blue from 120 to 183, so neither overflows a byte at
    // this size; a height above 49 would wrap green.
    for (uint32_t y = 0; y < height; ++y) {
        raw.push_back('\0');  // filter: none
        for (uint32_t x = 0; x < width; ++x) {
            raw.push_back(static_cast<char>((seed >> 16) & 0x3F));
            raw.push_back(static_cast<char>(60 + y * 4));
            raw.push_back(static_cast<char>(120 + x));
        }
    }
    // compressBound gives the worst-case size, so the buffer is large enough for compress, which
    // then stores the real size in packedSize.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    // Cuts off the unused tail, which would otherwise go into IDAT as stray zero bytes.
    packed.resize(packedSize);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putU32(header, width);
    putU32(header, height);
    // The explicit length is needed because the literal contains zero bytes; without it the string
    // would end after two. With width and height this makes the 13 bytes of IHDR.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    // PNG requires this order: IHDR first, the image data next, IEND last.
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", std::string());
    return png;
}

// The page defines jsCall as a stub that returns 0 whatever the arguments, so a script call to it
// from the host finds a function.
std::string MeetingPanelPage()
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>会议面板</title></head>"
           "<body><h1>会议信息</h1><p>欢迎参加 2024 全国心血管与影像学术年会</p>"
           "<script>function jsCall(n, a, b, c) { return 0; }</script></body></html>";
}

}  // namespace fake_backend

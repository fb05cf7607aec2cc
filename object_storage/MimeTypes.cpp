// MIME types of object names, for the "Content-Type" of an upload. The map is built on
// first use (once, thread-safe) and lives until the process ends; any thread.
#include <map>
#include <string>

#include "object_storage/StorageUtils.h"

namespace CloudStore {
namespace {

// Picks a MIME type for an object name from its last extension, or failing that from the one
// before it. mimeTypeForName gets the one shared table from mimeTable, cuts the name at its dots
// and looks up the lower-cased pieces in byExtension. A name that matches nothing gets
// defaultType. Results are references into that table, which is not modified once built, so
// callers can keep them without copying.
struct MimeTable {
    std::map<std::string, std::string> byExtension;
    std::string defaultType = "application/octet-stream";
};

const MimeTable& mimeTable()
{
    // Concurrent first callers wait here until the lambda has finished. The table is const from
    // then on, which is why lookups take no lock.
    static const MimeTable table = [] {
        // Keys must be lower case and have no dot, because the lookup lower-cases the text after
        // the dot before searching; a key written "JPG" would never match.
        static const char* const pairs[][2] = {
            {"html", "text/html"},
            {"htm", "text/html"},
            {"shtml", "text/html"},
            {"css", "text/css"},
            {"xml", "text/xml"},
            {"gif", "image/gif"},
            {"jpeg", "image/jpeg"},
            {"jpg", "image/jpeg"},
            {"js", "application/x-javascript"},
            {"atom", "application/atom+xml"},
            {"rss", "application/rss+xml"},
            {"mml", "text/mathml"},
            {"txt", "text/plain"},
            {"jad", "text/vnd.sun.j2me.app-descriptor"},
            {"wml", "text/vnd.wap.wml"},
            {"htc", "text/x-component"},
            {"png", "image/png"},
            {"tif", "image/tiff"},
            {"tiff", "image/tiff"},
            {"wbmp", "image/vnd.wap.wbmp"},
            {"ico", "image/x-icon"},
            {"jng", "image/x-jng"},
            {"bmp", "image/x-ms-bmp"},
            {"svg", "image/svg+xml"},
            {"svgz", "image/svg+xml"},
            {"webp", "image/webp"},
            {"jar", "application/java-archive"},
            {"war", "application/java-archive"},
            {"ear", "application/java-archive"},
            {"hqx", "application/mac-binhex40"},
            {"doc", "application/msword"},
            {"pdf", "application/pdf"},
            {"ps", "application/postscript"},
            {"eps", "application/postscript"},
            {"ai", "application/postscript"},
            {"rtf", "application/rtf"},
            {"xls", "application/vnd.ms-excel"},
            {"ppt", "application/vnd.ms-powerpoint"},
            {"wmlc", "application/vnd.wap.wmlc"},
            {"kml", "application/vnd.google-earth.kml+xml"},
            {"kmz", "application/vnd.google-earth.kmz"},
            {"7z", "application/x-7z-compressed"},
            {"cco", "application/x-cocoa"},
            {"jardiff", "application/x-java-archive-diff"},
            {"jnlp", "application/x-java-jnlp-file"},
            {"run", "application/x-makeself"},
            {"pl", "application/x-perl"},
            {"pm", "application/x-perl"},
            {"prc", "application/x-pilot"},
            {"pdb", "application/x-pilot"},
            {"rar", "application/x-rar-compressed"},
            {"rpm", "application/x-redhat-package-manager"},
            {"sea", "application/x-sea"},
            {"swf", "application/x-shockwave-flash"},
            {"sit", "application/x-stuffit"},
            {"tcl", "application/x-tcl"},
            {"tk", "application/x-tcl"},
            {"der", "application/x-x509-ca-cert"},
            {"pem", "application/x-x509-ca-cert"},
            {"crt", "application/x-x509-ca-cert"},
            {"xpi", "application/x-xpinstall"},
            {"xhtml", "application/xhtml+xml"},
            {"zip", "application/zip"},
            {"wgz", "application/x-nokia-widget"},
            {"bin", "application/octet-stream"},
            {"exe", "application/octet-stream"},
            {"dll", "application/octet-stream"},
            {"deb", "application/octet-stream"},
            {"dmg", "application/octet-stream"},
            {"eot", "application/octet-stream"},
            {"iso", "application/octet-stream"},
            {"img", "application/octet-stream"},
            {"msi", "application/octet-stream"},
            {"msp", "application/octet-stream"},
            {"msm", "application/octet-stream"},
            {"mid", "audio/midi"},
            {"midi", "audio/midi"},
            {"kar", "audio/midi"},
            {"mp3", "audio/mpeg"},
            {"ogg", "audio/ogg"},
            {"m4a", "audio/x-m4a"},
            {"ra", "audio/x-realaudio"},
            {"3gpp", "video/3gpp"},
            {"3gp", "video/3gpp"},
            {"mp4", "video/mp4"},
            {"mpeg", "video/mpeg"},
            {"mpg", "video/mpeg"},
            {"mov", "video/quicktime"},
            {"webm", "video/webm"},
            {"flv", "video/x-flv"},
            {"m4v", "video/x-m4v"},
            {"mng", "video/x-mng"},
            {"asx", "video/x-ms-asf"},
            {"asf", "video/x-ms-asf"},
            {"wmv", "video/x-ms-wmv"},
            {"avi", "video/x-msvideo"},
            {"ts", "video/MP2T"},
            {"m3u8", "application/x-mpegURL"},
            {"apk", "application/vnd.android.package-archive"},
        };
        MimeTable t;
        // emplace keeps the entry already present, so if an extension were listed twice the first
        // pair would win and the later one would be dropped silently.
        for (const auto& p : pairs)
            t.byExtension.emplace(p[0], p[1]);
        return t;
    }();
    return table;
}

}  // namespace

// "photo.JPG" gives image/jpeg, ".png" gives image/png, and "README", having no dot, gives the
// default type.
const std::string& mimeTypeForName(const std::string& name)
{
    const MimeTable& table = mimeTable();
    size_t last = name.rfind('.');
    size_t first = name.find('.');
    if (last == std::string::npos)
        return table.defaultType;
    // A name ending in a dot is fine: substr at exactly the string's length yields an empty
    // string, which matches no key.
    std::string primary = lowerCase(name.substr(last + 1));
    std::string secondary;
    // True only with two or more dots. Then last is at least 1, so last - 1 cannot wrap around,
    // and the rfind below is sure to find a dot.
    if (first < last) {
        size_t before = name.rfind('.', last - 1);
        // For "page.html.gz", last is 9 and before is 4, so this takes 4 characters from position
        // 5: "html". With adjacent dots, as in "a..gz", the piece is empty.
        secondary = name.substr(before + 1, last - before - 1);
    }
    auto it = table.byExtension.find(primary);
    if (it != table.byExtension.end())
        return it->second;
    // Reached only when the last extension is unknown: "page.html.gz" becomes text/html because
    // "gz" has no entry, while "app.js.zip" has already returned application/zip. Extensions
    // further left are not tried.
    if (!secondary.empty()) {
        it = table.byExtension.find(lowerCase(secondary));
        if (it != table.byExtension.end())
            return it->second;
    }
    return table.defaultType;
}

}  // namespace CloudStore

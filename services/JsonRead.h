#pragma once
// Typed reading of back-end replies, shared by the services. A key that is absent or
// null gives the default; a present value of the wrong type throws the JSON library's
// type_error, which the HTTP client turns into failure(-1, its text). Reading a key of
// something that is neither an object nor null is a wrong type too.
#include <climits>
#include <string>

#include <nlohmann/json.hpp>

namespace json_read {

// The member, or a null value when the container is null or lacks the key.
inline const nlohmann::json& Member(const nlohmann::json& container, const char* key)
{
    static const nlohmann::json null;
    if (container.is_null())
        return null;
    if (!container.is_object())
        return container.at(key);  // throws type_error: not an object
    auto it = container.find(key);
    return it == container.end() ? null : *it;
}

// Text: a JSON string (absent or null: empty).
inline std::string Text(const nlohmann::json& container, const char* key, const std::string& fallback = std::string())
{
    const nlohmann::json& v = Member(container, key);
    return v.is_null() ? fallback : v.get<std::string>();
}

// 32-bit integer: a JSON number or boolean; out-of-range numbers are clamped.
inline int Int(const nlohmann::json& container, const char* key, int fallback)
{
    const nlohmann::json& v = Member(container, key);
    if (v.is_null())
        return fallback;
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!(d == d))
            return fallback;
        if (d >= static_cast<double>(INT_MAX))
            return INT_MAX;
        if (d <= static_cast<double>(INT_MIN))
            return INT_MIN;
        return static_cast<int>(d);
    }
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i > INT_MAX)
            return INT_MAX;
        if (i < INT_MIN)
            return INT_MIN;
        return static_cast<int>(i);
    }
    return v.get<int>();  // a boolean reads as 0/1; anything else throws
}

// Flag: a JSON boolean only.
inline bool Bool(const nlohmann::json& container, const char* key, bool fallback)
{
    const nlohmann::json& v = Member(container, key);
    return v.is_null() ? fallback : v.get<bool>();
}

// A list to iterate: null (no elements) when absent or null.
inline const nlohmann::json& List(const nlohmann::json& container, const char* key)
{
    return Member(container, key);
}

// The reply's "data" when it is an object; otherwise null, so that every key reads
// as absent.
inline const nlohmann::json& DataObject(const nlohmann::json& reply)
{
    static const nlohmann::json null;
    if (!reply.is_object())
        return null;
    auto it = reply.find("data");
    return (it != reply.end() && it->is_object()) ? *it : null;
}

}  // namespace json_read

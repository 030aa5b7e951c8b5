// Reads a JSON array the way the cloud preference store does: the text is
// wrapped as the only member, named "array", of an object and that object
// is parsed. T needs a from_json (nlohmann). Nothing is thrown: a text that
// is not such an array gives nullopt.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JsonHelper {
public:
    template <class T>
    static std::optional<std::vector<T>> JsonArray(std::string_view json) {
        std::string wrapped = "{\"array\":";
        wrapped.append(json);
        wrapped += "}";
        const auto doc = nlohmann::json::parse(wrapped, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
        const auto it = doc.find("array");
        if (it == doc.end() || !it->is_array()) return std::nullopt;
        try {
            return it->get<std::vector<T>>();
        } catch (const nlohmann::json::exception&) {
            return std::nullopt;
        }
    }
};

// airstrafe prefs [--store PATH] dump | get KEY | set KEY TYPE VALUE | delete KEY
// Reads and edits the preference store. Exit codes: 0 done, 1 missing key or
// store error, 2 bad usage.
#include "app/CommandRegistry.h"
#include "platform/engine/Log.h"
#include "platform/prefs/IntArrayText.h"
#include "platform/prefs/StoreLocation.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using json = nlohmann::ordered_json;

// Registers the prefs command and carries out its four actions on a preference store. The parser
// fills one shared PrefsOptions; the callback of the chosen subcommand then opens the store
// through openStore and hands it to dump, get, set or remove, whose return value becomes the exit
// code. A stored value is an int, a float or a string, and text that holds an int array is
// recognised when it is dumped. set and remove make their change first and then finish through
// saveOrFail.
struct PrefsOptions {
    // Stays empty when --store is not given, and is passed on like that to installProgramStore.
    std::string store;
    std::string key;
    std::string type;
    std::string value;
};

// Shortest text that reads back as the same float.
std::string floatText(float f) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

// Reads the whole text as one number or returns nothing. std::from_chars skips no blanks and takes
// no leading plus, so "-7" gives -7, while "12x", " 5", "+5" and "" are refused. A number outside
// the range of T, such as 2147483648 for int, comes back as an error code and is refused too.
template <class T>
std::optional<T> parseWhole(std::string_view text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Strips spaces only; a tab stays and makes the number parse fail.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// "1,0,0" -> {1, 0, 0}; "" -> {}.
std::optional<std::vector<int>> parseIntList(std::string_view text) {
    std::vector<int> out;
    if (trim(text).empty()) return out;
    while (true) {
        std::size_t comma = text.find(',');
        // With no comma left, substr takes the rest of the text. An empty item fails: "1, 0,"
        // yields 1, then 0, then nothing after the last comma, so the whole list is refused.
        auto v = parseWhole<int>(trim(text.substr(0, comma)));
        if (!v) return std::nullopt;
        out.push_back(*v);
        // Must return before the remove_prefix below: npos + 1 wraps to 0, so the last item would
        // be read over and over.
        if (comma == std::string_view::npos) return out;
        text.remove_prefix(comma + 1);
    }
}

// Turns one stored value into its dump entry. A float goes through its shortest text and back into
// JSON because widening it to double would show the extra digits: 0.1f would print as
// 0.10000000149011612 instead of 0.1.
json entryJson(const prefs::Value& v) {
    json entry;
    if (const int* i = std::get_if<int>(&v)) {
        entry["type"] = "int";
        entry["value"] = *i;
    } else if (const float* f = std::get_if<float>(&v)) {
        entry["type"] = "float";
        // Floats print with their shortest exact digits; JSON has no NaN or infinity.
        entry["value"] = std::isfinite(*f) ? json::parse(floatText(*f)) : json(nullptr);
    } else {
        const std::string& s = std::get<std::string>(v);
        entry["type"] = "string";
        entry["value"] = s;
        // The type stays "string" and the raw text stays in "value"; the decoded numbers are an
        // extra field, present only when the text decodes as an int array.
        if (auto ints = prefs::decodeIntArray(s)) entry["ints"] = *ints;
    }
    return entry;
}

// A store whose file could not be opened lives in memory and is empty: it
// must not be shown as an empty store.
bool openOrSay(const prefs::PreferenceStore& store) {
    if (store.isOpen()) return true;
    std::cerr << "airstrafe prefs: cannot open " << store.path() << ": " << store.openError() << '\n';
    return false;
}

int dump(const prefs::PreferenceStore& store) {
    if (!openOrSay(store)) return 1;
    // An ordered object keeps insertion order, so the keys print in the order store.all() yields
    // them. Starting from an explicit object makes a store without keys print {} rather than null.
    json out = json::object();
    for (const auto& [key, value] : store.all()) out[key] = entryJson(value);
    // Texts that are not UTF-8 are shown with replacement characters.
    std::cout << out.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    return 0;
}

// Prints the bare value with no quotes or type, so a script can use the output directly. A float
// uses the same shortest text as dump, which set reads back to the same float.
int get(const prefs::PreferenceStore& store, const std::string& key) {
    if (!openOrSay(store)) return 1;
    auto it = store.all().find(key);
    if (it == store.all().end()) {
        std::cerr << "airstrafe prefs: no key \"" << key << "\" in " << store.path() << '\n';
        return 1;
    }
    const prefs::Value& v = it->second;
    if (const int* i = std::get_if<int>(&v))
        std::cout << *i << '\n';
    else if (const float* f = std::get_if<float>(&v))
        std::cout << floatText(*f) << '\n';
    else
        std::cout << std::get<std::string>(v) << '\n';
    return 0;
}

int saveOrFail(prefs::PreferenceStore& store) {
    if (store.save()) return 0;
    std::cerr << "airstrafe prefs: could not save " << store.path() << ": " << store.lastSaveError() << '\n';
    return 1;
}

int set(prefs::PreferenceStore& store, const PrefsOptions& o) {
    // Prints the complaint and returns 2, so each check can leave set with a single return before
    // the store is changed or saved.
    auto bad = [&](const std::string& what) {
        std::cerr << "airstrafe prefs set: " << what << '\n';
        return 2;
    };
    if (o.type == "int") {
        auto v = parseWhole<int>(o.value);
        if (!v) return bad("\"" + o.value + "\" is not a 32-bit integer");
        store.setInt(o.key, *v);
    } else if (o.type == "float") {
        auto v = parseWhole<float>(o.value);
        // from_chars accepts "inf" and "nan" as floats, so finiteness needs its own test; "1e50"
        // already fails in parseWhole because it exceeds the float range.
        if (!v || !std::isfinite(*v))
            return bad("\"" + o.value + "\" is not a finite number (use '.' as the decimal point)");
        store.setFloat(o.key, *v);
    } else if (o.type == "string") {
        store.setString(o.key, o.value);
    } else if (o.type == "intarray") {
        auto v = parseIntList(o.value);
        if (!v) return bad("\"" + o.value + "\" is not a comma-separated list of 32-bit integers");
        store.setIntArray(o.key, *v);
    } else {
        // The TYPE option admits just the four names handled above, so this branch matters when a
        // name is added there but not here.
        return bad("unknown type \"" + o.type + "\" (int, float, string or intarray)");
    }
    return saveOrFail(store);
}

int remove(prefs::PreferenceStore& store, const std::string& key) {
    if (!openOrSay(store)) return 1;
    // A missing key ends the command with 1 before anything is deleted or saved.
    if (!store.hasKey(key)) {
        std::cerr << "airstrafe prefs: no key \"" << key << "\" in " << store.path() << '\n';
        return 1;
    }
    store.deleteKey(key);
    return saveOrFail(store);
}

// The log level is lowered before the store is installed, so that messages from opening it are
// filtered as well.
prefs::PreferenceStore& openStore(const PrefsOptions& o) {
    engine::log::setLevel(engine::log::Level::Warn);  // keep stdout for the answer, stderr for trouble
    return prefs::installProgramStore(o.store);
}

// The options live in a shared_ptr that the callbacks capture, because this function returns
// before the command line is parsed. exitCode is captured by reference and must outlive the parse.
const app::CommandRegistrar registrar("prefs", [](CLI::App& parent, int& exitCode) {
    auto options = std::make_shared<PrefsOptions>();
    CLI::App* cmd = parent.add_subcommand("prefs", "Read and edit the preference store");
    cmd->add_option("--store", options->store,
                    "Store file (default: $AIRSTRAFE_PREFS, else <user data folder>/prefs.sqlite)");
    cmd->require_subcommand(1);
    // Lets --store be written after the subcommand too, as in "prefs get KEY --store PATH".
    // Subcommands inherit this setting when they are added, so it has to come before them.
    cmd->fallthrough();

    cmd->add_subcommand("dump", "Print every key as JSON: key -> {type, value[, ints]}")
        ->callback([options, &exitCode] { exitCode = dump(openStore(*options)); });
    CLI::App* getCmd = cmd->add_subcommand("get", "Print the value of KEY alone");
    getCmd->add_option("KEY", options->key, "Key")->required();
    getCmd->callback([options, &exitCode] { exitCode = get(openStore(*options), options->key); });

    CLI::App* setCmd = cmd->add_subcommand("set", "Store VALUE under KEY and save");
    setCmd->add_option("KEY", options->key, "Key")->required();
    setCmd->add_option("TYPE", options->type, "int, float, string or intarray (comma-separated ints)")
        ->required()
        ->check(CLI::IsMember({"int", "float", "string", "intarray"}));
    setCmd->add_option("VALUE", options->value, "Value")->required();
    setCmd->callback([options, &exitCode] { exitCode = set(openStore(*options), *options); });

    CLI::App* deleteCmd = cmd->add_subcommand("delete", "Delete KEY and save");
    deleteCmd->add_option("KEY", options->key, "Key")->required();
    deleteCmd->callback([options, &exitCode] { exitCode = remove(openStore(*options), options->key); });
});

}  // namespace

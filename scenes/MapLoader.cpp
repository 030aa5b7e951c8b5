#include "scenes/MapLoader.h"

#include "platform/engine/TextEscape.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace scenes {

using nlohmann::json;

// These words are the file's vocabulary in both directions: readSegment compares against them and
// writeMap emits them, so changing one makes existing files with the old word fail to load.
const char* segmentName(Segment s) {
    switch (s) {
        case Segment::Hop: return "hop";
        case Segment::Surf: return "surf";
        case Segment::Lift: return "lift";
        case Segment::Teleport: return "teleport";
    }
    // Reached only by a value outside the four enumerators; the switch has no default, and the
    // function must still return a text.
    return "hop";
}

namespace {

// Far enough for any course, small enough that no float overflows later.
constexpr float kMaxCoordinate = kMaxMapCoordinate;

// Applied to key names that come from the file before they enter a message; keys spelled in this
// code go in as they are.
std::string shown(const std::string& key) { return engine::escapeControls(key); }

// Walks the document; the first failure wins and stops the walk.
class Reader {
public:
    explicit Reader(std::string source) : source_(std::move(source)) {}

    // Returns false in every case, so a check can be written as `return fail(...)`. A second
    // failure leaves the first message in place. With source "a.json", path "length" and message
    // "missing" the error is "a.json: length: missing"; an empty path drops the middle part.
    bool fail(const std::string& path, const std::string& message) {
        if (error_.empty()) error_ = source_ + ": " + (path.empty() ? "" : path + ": ") + message;
        return false;
    }
    const std::string& error() const { return error_; }

    // Refusing unknown keys turns a misspelt optional field into an error instead of a silently
    // used default. obj must already be known to be an object, because the iterator's key() throws
    // for other JSON types.
    bool onlyKeys(const json& obj, const std::string& path, std::initializer_list<const char*> keys) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            bool known = false;
            for (const char* k : keys) known = known || it.key() == k;
            if (!known) return fail(join(path, shown(it.key())), "unknown field");
        }
        return true;
    }

    // A missing optional field gives null with no error recorded, a missing required one gives
    // null with an error; the readers below tell the two apart by that. The pointer leads into
    // obj, so it is good only while the parsed document lives unchanged.
    const json* member(const json& obj, const std::string& path, const char* key, bool required) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) fail(join(path, key), "missing");
            return nullptr;
        }
        return &*it;
    }

    // Both bounds are inclusive: a yaw of exactly -360 or 360 passes. `out` is written only on
    // success, so an absent optional field keeps the default its struct gave it.
    bool number(const json& obj, const std::string& path, const char* key, float& out, bool required, float lo,
                float hi) {
        const json* v = member(obj, path, key, required);
        // Null with no error means an absent optional field, which is fine; after "missing" was
        // recorded this returns false. It relies on the walk stopping at its first failure, since
        // an older error would also make it false.
        if (!v) return error_.empty();
        if (!v->is_number()) return fail(join(path, key), "expected a number");
        double d = v->get<double>();
        // Checked as a double, before the narrowing to float, so that the cast below gets a value
        // within range.
        if (!std::isfinite(d) || d < lo || d > hi)
            return fail(join(path, key), "expected a number from " + fmt(lo) + " to " + fmt(hi));
        out = static_cast<float>(d);
        return true;
    }

    // The number has to be written as a whole one: 3 passes, while 3.0 is parsed as floating point
    // and refused. Values above 1000000 are refused too, which also bounds the vector that
    // buildMapScene sizes by the highest respawn id.
    bool integer(const json& obj, const std::string& path, const char* key, int& out, bool required, int lo) {
        const json* v = member(obj, path, key, required);
        if (!v) return error_.empty();
        if (!v->is_number_integer() || v->get<long long>() < lo || v->get<long long>() > 1000000)
            return fail(join(path, key), "expected a whole number of at least " + std::to_string(lo));
        out = static_cast<int>(v->get<long long>());
        return true;
    }

    // The JSON type must be a boolean; 0 and 1 are numbers and are refused. An absent flag keeps
    // its default.
    bool boolean(const json& obj, const std::string& path, const char* key, bool& out) {
        const json* v = member(obj, path, key, false);
        if (!v) return error_.empty();
        if (!v->is_boolean()) return fail(join(path, key), "expected true or false");
        out = v->get<bool>();
        return true;
    }

    // The length is counted in UTF-8 bytes, so 200 letters of two bytes each make 400 and are
    // refused.
    bool text(const json& obj, const std::string& path, const char* key, std::string& out, bool required) {
        const json* v = member(obj, path, key, required);
        if (!v) return error_.empty();
        if (!v->is_string()) return fail(join(path, key), "expected a text");
        out = v->get<std::string>();
        if (out.size() > 256) return fail(join(path, key), "longer than 256 characters");
        return true;
    }

    // Writes `out` number by number, so a failure at the third leaves the first two changed.
    // Nothing reads them then, because parseMap drops the whole map on failure.
    bool vec(const json& obj, const std::string& path, const char* key, vec3& out, bool required,
             bool positive = false) {
        const json* v = member(obj, path, key, required);
        if (!v) return error_.empty();
        std::string p = join(path, key);
        if (!v->is_array() || v->size() != 3) return fail(p, "expected 3 numbers");
        for (std::size_t i = 0; i < 3; ++i) {
            const json& c = (*v)[i];
            if (!c.is_number()) return fail(p, "expected 3 numbers");
            double d = c.get<double>();
            if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
                return fail(p, "expected 3 numbers within +-" + fmt(kMaxCoordinate));
            // Refuses zero as well as negative numbers; box() asks for this on sizes, while
            // centres and rotations may have either sign.
            if (positive && !(d > 0.0)) return fail(p, "expected 3 numbers above 0");
            out[static_cast<int>(i)] = static_cast<float>(d);
        }
        return true;
    }

    // The chain stops at the first bad field, so a box with both a bad center and a bad size is
    // reported for its center. Unlike pose(), it does not check for unknown keys: its three fields
    // sit among the caller's own keys, and the caller lists them all.
    bool box(const json& obj, const std::string& path, Box& out) {
        return vec(obj, path, "center", out.center, true) && vec(obj, path, "size", out.size, true, true) &&
               vec(obj, path, "rotation", out.rotation, false);
    }

    bool pose(const json& obj, const std::string& path, Pose& out) {
        return onlyKeys(obj, path, {"position", "yaw"}) && vec(obj, path, "position", out.position, true) &&
               number(obj, path, "yaw", out.yaw, false, -360.0f, 360.0f);
    }

    // Calls each(element, path) for every object of an optional array.
    template <class Fn>
    bool list(const json& doc, const char* key, Fn each) {
        // An absent list counts as an empty one. The item limit is tested before the first element
        // is visited, and elements then reach `each` in file order.
        const json* v = member(doc, "", key, false);
        if (!v) return error_.empty();
        if (!v->is_array()) return fail(key, "expected a list");
        if (v->size() > kMaxMapListItems)
            return fail(key, "more than " + std::to_string(kMaxMapListItems) + " entries");
        for (std::size_t i = 0; i < v->size(); ++i) {
            std::string p = std::string(key) + "[" + std::to_string(i) + "]";
            if (!(*v)[i].is_object()) return fail(p, "expected an object");
            // `each` has already recorded what went wrong, so the false is passed on without a
            // message of its own.
            if (!each((*v)[i], p)) return false;
        }
        return true;
    }

    static std::string join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

private:
    // Streams leave out trailing zeros: the coordinate limit prints as "100000", where
    // std::to_string would give "100000.000000". A million, the upper limit of "length", prints as
    // "1e+06".
    static std::string fmt(float v) {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    std::string source_;
    std::string error_;
};

// The name starts as "hop", so a waypoint without the field becomes a Hop. The comparison is
// exact: "Hop" is refused.
bool readSegment(Reader& r, const json& obj, const std::string& path, Segment& out) {
    std::string name = "hop";
    if (!r.text(obj, path, "segment", name, false)) return false;
    for (Segment s : {Segment::Hop, Segment::Surf, Segment::Lift, Segment::Teleport})
        if (name == segmentName(s)) {
            out = s;
            return true;
        }
    return r.fail(Reader::join(path, "segment"), "expected \"hop\", \"surf\", \"lift\" or \"teleport\"");
}

bool readDocument(Reader& r, const json& doc, MapData& m) {
    if (!doc.is_object()) return r.fail("", "expected a JSON object");
    if (!r.onlyKeys(doc, "", {"format", "name", "theme", "length", "player", "colliders", "respawnPoints", "checkpoints", "lifts",
                              "announcers", "teleporters", "spinners", "billboards", "waypoints"}))
        return false;
    int format = 0;
    if (!r.integer(doc, "", "format", format, true, 1)) return false;
    if (format != kMapFormatVersion)
        return r.fail("format", "version " + std::to_string(format) + " is not supported (expected " +
                                    std::to_string(kMapFormatVersion) + ")");
    if (!r.text(doc, "", "name", m.name, true)) return false;
    if (const json* theme = r.member(doc, "", "theme", false)) {
        const auto named = theme->is_string() ? render::themeNamed(theme->get<std::string>()) : std::nullopt;
        if (!named) {
            std::string words;
            for (render::Theme t : render::kAllThemes) words += std::string(words.empty() ? "" : ", ") + "\"" + render::themeName(t) + "\"";
            return r.fail("theme", "expected one of " + words);
        }
        m.theme = *named;
    }
    if (!r.number(doc, "", "length", m.length, false, 0.0f, kMaxCoordinate * 10)) return false;

    const json* player = r.member(doc, "", "player", true);
    if (!player) return false;
    if (!player->is_object()) return r.fail("player", "expected an object");
    if (!r.pose(*player, "player", m.player)) return false;

    if (!r.member(doc, "", "colliders", true)) return false;
    bool ok = r.list(doc, "colliders", [&](const json& o, const std::string& p) {
        ColliderDef c;
        if (!r.onlyKeys(o, p, {"name", "center", "size", "rotation", "tag"}) || !r.text(o, p, "name", c.name, false) ||
            !r.box(o, p, c.box) || !r.text(o, p, "tag", c.tag, false))
            return false;
        if (!c.tag.empty() && c.tag != kTagDeadly && c.tag != kTagFinish && c.tag != kTagTeleport && c.tag != kTagSurf)
            return r.fail(p + ".tag", "expected \"Deadly\", \"Finish\", \"Teleport\" or \"SurfPlanka\"");
        if (c.tag == kTagTeleport)
            return r.fail(p + ".tag", "teleport boxes go in \"teleporters\" (they need a destination)");
        if (c.name.empty()) c.name = "collider_" + p.substr(p.find('[') + 1, p.find(']') - p.find('[') - 1);
        m.colliders.push_back(std::move(c));
        return true;
    });
    if (!ok) return false;

    std::set<int> respawnIds;
    ok = r.list(doc, "respawnPoints", [&](const json& o, const std::string& p) {
        RespawnPointDef d;
        if (!r.onlyKeys(o, p, {"id", "position", "yaw"}) || !r.integer(o, p, "id", d.id, true, 1) ||
            !r.vec(o, p, "position", d.pose.position, true) || !r.number(o, p, "yaw", d.pose.yaw, false, -360.0f, 360.0f))
            return false;
        if (!respawnIds.insert(d.id).second) return r.fail(p + ".id", "checkpoint " + std::to_string(d.id) + " is listed twice");
        m.respawnPoints.push_back(d);
        return true;
    });
    if (!ok) return false;

    ok = r.list(doc, "checkpoints", [&](const json& o, const std::string& p) {
        CheckpointDef d;
        if (!r.onlyKeys(o, p, {"respawnID", "center", "size", "rotation"}) ||
            !r.integer(o, p, "respawnID", d.respawnID, true, 1) || !r.box(o, p, d.box))
            return false;
        if (!respawnIds.count(d.respawnID))
            return r.fail(p + ".respawnID", "no respawn point with id " + std::to_string(d.respawnID));
        m.checkpoints.push_back(d);
        return true;
    });
    if (!ok) return false;

    ok = r.list(doc, "lifts", [&](const json& o, const std::string& p) {
        LiftDef d;
        if (!r.onlyKeys(o, p, {"center", "size", "rotation"}) || !r.box(o, p, d.box)) return false;
        m.lifts.push_back(d);
        return true;
    });
    if (!ok) return false;

    ok = r.list(doc, "announcers", [&](const json& o, const std::string& p) {
        AnnouncerDef d;
        if (!r.onlyKeys(o, p, {"center", "size", "rotation", "isImpressive", "isPerfect", "isGodlike"}) ||
            !r.box(o, p, d.box) || !r.boolean(o, p, "isImpressive", d.isImpressive) ||
            !r.boolean(o, p, "isPerfect", d.isPerfect) || !r.boolean(o, p, "isGodlike", d.isGodlike))
            return false;
        m.announcers.push_back(d);
        return true;
    });
    if (!ok) return false;

    ok = r.list(doc, "teleporters", [&](const json& o, const std::string& p) {
        TeleporterDef d;
        if (!r.onlyKeys(o, p, {"center", "size", "rotation", "destination"}) || !r.box(o, p, d.box)) return false;
        const json* dest = r.member(o, p, "destination", true);
        if (!dest) return false;
        if (!dest->is_object()) return r.fail(p + ".destination", "expected an object");
        if (!r.pose(*dest, p + ".destination", d.destination)) return false;
        m.teleporters.push_back(d);
        return true;
    });
    if (!ok) return false;

    ok = r.list(doc, "spinners", [&](const json& o, const std::string& p) {
        SpinnerDef d;
        if (!r.onlyKeys(o, p, {"name", "position"}) || !r.text(o, p, "name", d.name, false) ||
            !r.vec(o, p, "position", d.position, true))
            return false;
        m.spinners.push_back(d);
        return true;
    });
    if (!ok) return false;

    ok = r.list(doc, "billboards", [&](const json& o, const std::string& p) {
        BillboardDef d;
        if (!r.onlyKeys(o, p, {"name", "position", "text"}) || !r.text(o, p, "name", d.name, false) ||
            !r.vec(o, p, "position", d.position, true) || !r.text(o, p, "text", d.text, false))
            return false;
        m.billboards.push_back(d);
        return true;
    });
    if (!ok) return false;

    return r.list(doc, "waypoints", [&](const json& o, const std::string& p) {
        WaypointDef d;
        if (!r.onlyKeys(o, p, {"position", "segment"}) || !r.vec(o, p, "position", d.position, true) ||
            !readSegment(r, o, p, d.segment))
            return false;
        m.waypoints.push_back(d);
        return true;
    });
}

}  // namespace

// Exactly one of map and error is filled on return. Bad text is reported through the error, not by
// an exception, as both kinds the parser throws for it are caught below.
MapLoadResult parseMap(const std::string& text, const std::string& source) {
    MapLoadResult result;
    Reader r(source);
    if (text.size() > kMaxMapFileBytes) {
        r.fail("", "larger than " + std::to_string(kMaxMapFileBytes / (1024 * 1024)) + " MB");
        result.error = r.error();
        return result;
    }
    json doc;
    // parse_error derives from json::exception, so its handler has to stand first; it alone has
    // the byte position for the message.
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        result.error = source + ": not valid JSON (byte " + std::to_string(e.byte) + ")";
        return result;
    } catch (const json::exception&) {
        // out_of_range: a number beyond what a double holds (1e400).
        result.error = source + ": not valid JSON (a number is out of range)";
        return result;
    }
    // Kept apart from the result until the walk succeeds, so that result.map is never half filled.
    MapData map;
    if (readDocument(r, doc, map))
        result.map = std::move(map);
    else
        result.error = r.error();
    return result;
}

namespace {

// The last parse of each map file, with the text it was parsed from: a
// scene's build reads its map more than once (whether it can be built, then
// the build), and a verifier's child forked per proof finds the map its
// parent read. A file whose text changed is parsed again.
struct ParsedFile {
    std::string text;
    MapLoadResult result;
};
constexpr std::size_t kMaxParsedFiles = 64;
std::mutex parsedMutex;
std::map<std::string, ParsedFile> parsedFiles;

}  // namespace

MapLoadResult loadMapFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, path + ": cannot be read"};
    // Never more than one byte past the limit: the parser then refuses it.
    // Read in pieces, as maps are kilobytes and the limit megabytes.
    std::string text;
    char piece[16384];
    while (text.size() <= kMaxMapFileBytes && in.read(piece, sizeof piece).gcount() > 0) {
        const std::size_t room = kMaxMapFileBytes + 1 - text.size();
        text.append(piece, std::min(room, static_cast<std::size_t>(in.gcount())));
    }
    {
        std::lock_guard lock(parsedMutex);
        if (auto it = parsedFiles.find(path); it != parsedFiles.end() && it->second.text == text)
            return it->second.result;
    }
    MapLoadResult result = parseMap(text, path);
    std::lock_guard lock(parsedMutex);
    if (parsedFiles.size() >= kMaxParsedFiles) parsedFiles.clear();
    parsedFiles[path] = ParsedFile{std::move(text), result};
    return result;
}

using ojson = nlohmann::ordered_json;

// --- Writing ---------------------------------------------------------------

namespace {

// Rounding in double keeps the text short: 0.1f comes out as 0.1 and not as 0.10000000149. A value
// of -0.0004 rounds to -0.0, which the last line turns into 0.0.
double mm(float v) {
    double r = std::round(static_cast<double>(v) * 1000.0) / 1000.0;
    return r == 0.0 ? 0.0 : r;  // no "-0.0" in files
}
ojson vecJson(const vec3& v) { return ojson::array({mm(v.x), mm(v.y), mm(v.z)}); }
// A zero rotation is left out, and Reader::box gives zero back for a missing one, so the round
// trip holds. The comparison is made before rounding, so a tiny rotation is still written, as
// zeros.
void putBox(ojson& o, const Box& b) {
    o["center"] = vecJson(b.center);
    o["size"] = vecJson(b.size);
    if (b.rotation != vec3(0.0f)) o["rotation"] = vecJson(b.rotation);
}
ojson poseJson(const Pose& p) { return ojson{{"position", vecJson(p.position)}, {"yaw", mm(p.yaw)}}; }

}  // namespace

std::string writeMap(const MapData& m) {
    // ordered_json keeps the fields in the order a map maker reads them.
    nlohmann::ordered_json doc;
    doc["format"] = kMapFormatVersion;
    doc["name"] = m.name;
    if (m.theme) doc["theme"] = render::themeName(*m.theme);
    doc["length"] = mm(m.length);
    doc["player"] = poseJson(m.player);
    doc["colliders"] = ojson::array();
    for (const auto& c : m.colliders) {
        ojson o{{"name", c.name}};
        putBox(o, c.box);
        if (!c.tag.empty()) o["tag"] = c.tag;
        doc["colliders"].push_back(o);
    }
    auto section = [&](const char* key, auto& items, auto fill) {
        if (items.empty()) return;
        doc[key] = ojson::array();
        for (const auto& item : items) {
            ojson o;
            fill(o, item);
            doc[key].push_back(o);
        }
    };
    section("respawnPoints", m.respawnPoints, [](ojson& o, const RespawnPointDef& d) {
        o = {{"id", d.id}, {"position", vecJson(d.pose.position)}, {"yaw", mm(d.pose.yaw)}};
    });
    section("checkpoints", m.checkpoints, [](ojson& o, const CheckpointDef& d) {
        o["respawnID"] = d.respawnID;
        putBox(o, d.box);
    });
    section("lifts", m.lifts, [](ojson& o, const LiftDef& d) { putBox(o, d.box); });
    section("announcers", m.announcers, [](ojson& o, const AnnouncerDef& d) {
        putBox(o, d.box);
        o["isImpressive"] = d.isImpressive;
        o["isPerfect"] = d.isPerfect;
        o["isGodlike"] = d.isGodlike;
    });
    section("teleporters", m.teleporters, [](ojson& o, const TeleporterDef& d) {
        putBox(o, d.box);
        o["destination"] = poseJson(d.destination);
    });
    section("spinners", m.spinners, [](ojson& o, const SpinnerDef& d) { o = {{"name", d.name}, {"position", vecJson(d.position)}}; });
    section("billboards", m.billboards, [](ojson& o, const BillboardDef& d) {
        o = {{"name", d.name}, {"position", vecJson(d.position)}, {"text", d.text}};
    });
    section("waypoints", m.waypoints, [](ojson& o, const WaypointDef& d) {
        o = {{"position", vecJson(d.position)}, {"segment", segmentName(d.segment)}};
    });
    return doc.dump(1) + "\n";
}

}  // namespace scenes

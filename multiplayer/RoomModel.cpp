#include "multiplayer/RoomModel.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace multiplayer {

// The match is exact. The pointer refers to the constant table, so it stays valid; null means the
// name is not in the vocabulary.
const RemoteCall* findRemoteCall(std::string_view name) {
    for (const RemoteCall& c : kRemoteCalls)
        if (name == c.name) return &c;
    return nullptr;
}

// Offline beats both other flags, and host beats viewer: with isHost and isViewer both set, the
// result is Host.
Role roleOf(bool isOffline, bool isHost, bool isViewer) {
    if (isOffline) return Role::Solo;
    if (isViewer && !isHost) return Role::Viewer;
    if (isHost) return Role::Host;
    return Role::Solo;
}

// A solo player gets a local room even when the race flag is set, and a race wins over speedrun.
RoomKind roomKindOf(Role role, bool isSpeedrun, bool isRace) {
    if (role == Role::Solo) return RoomKind::Local;
    if (isRace) return RoomKind::Race;
    return isSpeedrun ? RoomKind::SpeedSpectator : RoomKind::ClassicSpectator;
}

std::string roomNameFor(RoomKind kind, const std::string& scene, const std::string& raceRoomName) {
    switch (kind) {
        case RoomKind::Race: return raceRoomName;
        case RoomKind::SpeedSpectator: return scene + kSpeedRoomSuffix;
        case RoomKind::ClassicSpectator:
        case RoomKind::Local: return scene;
    }
    return scene;
}

std::string mapText(RoomKind kind, const std::string& scene, const std::string& raceMap) {
    if (kind != RoomKind::Race) return scene;
    return scene + ":" + raceMap;
}

RaceMapText readRaceMap(const std::string& text) {
    RaceMapText out;
    const auto colon = text.find(':');
    out.scene = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    const auto priv = text.find(kPrivateMarker);
    if (priv != std::string::npos && colon != std::string::npos && priv > colon) {
        out.modeText = text.substr(colon + 1, priv - colon - 1);
        out.locked = true;
    } else {
        out.modeText = rest;
    }
    out.speed = out.modeText.find("speed") != std::string::npos;
    return out;
}

std::string formatVal(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    char buf[64];
    // Shortest text that reads back as the same double, never an exponent.
    auto res = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed);
    // Fixed notation of a huge value such as 1e300 needs more than the 64 characters of buf, and
    // then "0" is sent.
    if (res.ec != std::errc()) return "0";
    return std::string(buf, res.ptr);
}

std::optional<double> parseVal(std::string_view text) {
    std::string t(text);
    // A peer that wrote a decimal comma still means the same number.
    if (t.find('.') == std::string::npos)
        if (auto comma = t.find(','); comma != std::string::npos) t[comma] = '.';
    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    // The whole text must be used up: "12,5" reads as 12.5, but "1,234.5" keeps its comma, stops
    // there and is rejected, as are "1e5" and an empty text.
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

rooms::RoomOptions onlineRoomOptions(const std::string& map, double serverTime, const std::string& password) {
    rooms::RoomOptions o;
    o.isOpen = true;
    o.isVisible = true;
    o.maxPlayers = kOnlineRoomMaxPlayers;
    o.customProperties = {{kMapProperty, map}, {kValProperty, formatVal(serverTime)}};
    // raceList looks for the map text under kMapProperty in the rooms it is given.
    o.propertiesListedInLobby = {kMapProperty, kValProperty};
    o.password = password;
    return o;
}

rooms::RoomOptions localRoomOptions() { return rooms::RoomOptions{}; }

bool isRaceRoom(const std::string& roomName) { return roomName.find(kRaceRoomMarker) != std::string::npos; }

std::string raceTitle(const std::string& roomName) {
    return roomName.starts_with(kRaceRoomPrefix) ? roomName.substr(std::strlen(kRaceRoomPrefix)) : roomName;
}

// Empty parts are kept: "a&&b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> splitConstraints(const std::string& constraints) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto amp = constraints.find('&', start);
        parts.push_back(constraints.substr(start, amp == std::string::npos ? std::string::npos : amp - start));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return parts;
}

std::string maskTitle(const std::string& title, const std::string& constraints) {
    std::string out = title;
    if (constraints.empty()) return out;
    for (const std::string& fragment : splitConstraints(constraints)) {
        // An empty fragment is found at every position without moving on, so the loop below would
        // not end.
        if (fragment.empty()) continue;
        // The search resumes behind the stars, so a fragment that is itself "*" cannot loop. Title
        // "badword" with "bad&or" becomes "***w**d".
        for (auto at = out.find(fragment); at != std::string::npos; at = out.find(fragment, at + fragment.size()))
            out.replace(at, fragment.size(), std::string(fragment.size(), '*'));
    }
    return out;
}

bool titleAllowed(const std::string& title, const std::string& constraints) {
    if (title.empty()) return false;
    // No value at all forbids nothing (splitting "" would give one empty
    // fragment, which is in every title and would refuse them all).
    if (constraints.empty()) return true;
    for (const std::string& fragment : splitConstraints(constraints))
        if (title.find(fragment) != std::string::npos) return false;
    return true;
}

}  // namespace multiplayer

/*
 * Polls the configuration reader until it has data, compares versions a single time and raises
 * check to end the polling.
 */
#include "frontend/UpdatesCheker.h"

#include "platform/engine/GameObject.h"
#include "remote/ExcelParser.h"

#include <charconv>

void UpdatesCheker::start() {
    EP = gameObject().getComponent<remote::ExcelParser>();
}

void UpdatesCheker::update() {
    if (check || !EP || !EP->readstate) return;
    const std::string value = EP->GetValueByKey("Versions", 0);
    int latest = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), latest);
    // The whole value must be a number: "12" passes, "1.2" stops at the dot and is refused.
    const bool isNumber = !value.empty() && ec == std::errc() && end == value.data() + value.size();
    if (isNumber && curVersion < latest && message) message->setActive(true);
    // Set even for an unusable value, so that is not tried again.
    check = true;
}

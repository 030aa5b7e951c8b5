#include "platform/rooms/RoomClient.h"

namespace rooms {

RoomClient& client() {
    static RoomClient instance;
    return instance;
}

}  // namespace rooms

#include "run/RPCHandler.h"

#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"

void RPCHandler::TimeStart(float time) {
    toViewers("RPC_TimeStart", time);
}
void RPCHandler::TimeStop(float time) {
    toViewers("RPC_TimeStop", time);
}
void RPCHandler::SyncSpeed(float speed) {
    toViewers("RPC_SyncSpeed", speed);
}

void RPCHandler::toViewers(const char* call, float value) {
    for (int id : viewerIds)
        if (rooms::NetworkIdentity* viewer = rooms::client().find(id))  // a viewer that left is skipped
            viewer->rpc(call, rooms::RpcTarget::Owner, {value});
}

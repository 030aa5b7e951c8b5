// Pending proofs as rows of a database several servers share (PostgreSQL):
// a report's replay waits in games_proofs until some server's verifier takes
// it. Taking one leases it (SELECT ... FOR UPDATE SKIP LOCKED, then a lease
// time): two verifiers never take the same row at once, and the row of a
// server that died with it taken is free again once its lease runs out, for
// any other server to prove. The verdict removes it.
#pragma once

#include "server/Storage.h"
#include "server/games/ReplayProver.h"

#include <optional>
#include <string>

namespace server::games {

class ProofQueue {
public:
    ProofQueue(Storage& storage, std::string owner, double leaseSeconds)
        : storage_(storage), owner_(std::move(owner)), leaseSeconds_(leaseSeconds) {}

    // Queues a report's proof (in the caller's transaction, with the report).
    static bool add(Storage& s, const ProofJob& job, std::int64_t now);
    // Pending proofs of one account not judged yet; nullopt on a storage failure.
    std::optional<std::int64_t> pendingOf(const std::string& accountId);

    // Leases the oldest free proof; nullopt when there is none (or on a failure).
    std::optional<ProofJob> take();
    // The verdict is stored: the row goes.
    void done(const std::string& reportId);

private:
    Storage& storage_;
    std::string owner_;  // who holds a lease (a server's random name), for people reading the table
    double leaseSeconds_;
};

}  // namespace server::games

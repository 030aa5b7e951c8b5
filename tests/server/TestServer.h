// The real server modules on a free loopback port over a fresh data folder,
// plus a frame loop that waits for a condition, for integration tests.
// With AIRSTRAFE_TEST_STORAGE=postgres the modules keep their tables in a
// fresh database of a throw-away PostgreSQL server instead of SQLite, so the
// same tests cover both backends (ctest runs the module tests both ways).
#pragma once

#include "platform/engine/Engine.h"
#include "server/ServerModules.h"
#include "tests/common/PostgresCluster.h"
#include "tests/common/RunUntil.h"
#include "tests/common/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace testutil {

// A fresh data folder per test (the shared temporary folder).
using TempFolder = TempDir;

class TestServer {
public:
    // Scores are taken as reported unless a test asks for proofs: the board
    // tests report bare scores (tests/e2e/proven_scores_e2e_test.cpp proves them).
    explicit TestServer(server::ModuleOptions modules = bareScores()) : moduleOptions_(std::move(modules)) { start(); }
    // With this server-settings.json in its data folder.
    TestServer(server::ModuleOptions modules, const std::string& settingsJson)
        : moduleOptions_(std::move(modules)) {
        std::ofstream(data_.path() / "server-settings.json") << settingsJson;
        start();
    }
    static server::ModuleOptions bareScores() {
        server::ModuleOptions o;
        o.scoreProofs = "off";
        return o;
    }
    void start() {
        server::ServerOptions options;
        options.dataDir = data_.path().string();
        options.port = 0;
        options.database = database();
        options.modules = moduleOptions_;
        std::string error;
        started_ = modules_.start(options, error);
        EXPECT_TRUE(started_) << error;
    }
    void stop() { modules_.stop(); }
    bool started() const { return started_; }
    std::string url(const std::string& path) const { return modules_.baseUrl() + path; }
    std::string configUrl() const { return modules_.configUrl(); }
    const std::filesystem::path& dataDir() const { return data_.path(); }
    std::filesystem::path configFile() const { return data_.path() / "configurations" / "configs.bcf"; }

    // Replaces the configuration the way an operator would: write aside, rename.
    void replaceConfig(const std::string& text) const {
        const auto temp = configFile().string() + ".new";
        std::ofstream(temp, std::ios::binary) << text;
        std::filesystem::rename(temp, configFile());
    }

    server::ServerModules& modules() { return modules_; }

    // The database this test's server uses: "" (SQLite in the data folder),
    // or a new PostgreSQL database per server when asked for.
    const std::string& database() {
        if (!databaseChosen_) {
            databaseChosen_ = true;
            const char* kind = std::getenv("AIRSTRAFE_TEST_STORAGE");
            if (kind && std::string(kind) == "postgres") {
                auto& cluster = PostgresCluster::shared();
                static int count = 0;
                if (cluster.available())
                    database_ = cluster.url("srv" + std::to_string(::getpid()) + "_" + std::to_string(++count));
                else  // said once per run by the cluster's start step too
                    std::cerr << "PostgreSQL skipped (" << cluster.reason() << "): this run uses SQLite\n";
            }
        }
        return database_;
    }

private:
    TempFolder data_;
    server::ModuleOptions moduleOptions_;
    server::ServerModules modules_;
    bool started_ = false;
    bool databaseChosen_ = false;
    std::string database_;
};

}  // namespace testutil

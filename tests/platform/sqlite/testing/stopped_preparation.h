#pragma once
// Another workstation preparing an embedded database for this version: a
// connection that opens it on a thread of its own and stops at its first
// preparation notice, once it holds the write lock and has named itself beside
// the database, until it is let go (after a minute when nothing lets it go).
#include "platform/ado/ado.h"
#include "platform/ado/engine_notices.h"

#include <QString>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace ado::testing {

class StoppedPreparation {
public:
    explicit StoppedPreparation(const QString& connectionString)
        : thread_([this, connectionString] {
              SetPreparationNotice([this](const QString& workstation, qint64 elapsedMs) {
                  EXPECT_TRUE(workstation.isEmpty()) << "it prepares the database itself";
                  elapsed_.push_back(elapsedMs);
                  if (elapsed_.size() > 1) return;
                  stopped_.set_value();
                  released_.get_future().wait_for(std::chrono::minutes(1));
              });
              Connection cn;
              EXPECT_NO_THROW(cn.Open(connectionString));
              SetPreparationNotice({});
          }) {}
    ~StoppedPreparation() { finish(); }
    StoppedPreparation(const StoppedPreparation&) = delete;
    StoppedPreparation& operator=(const StoppedPreparation&) = delete;

    // True once it stopped at its first notice; false when it told none within a minute.
    bool waitStopped() {
        return stopped_.get_future().wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    }
    void release() {
        if (!std::exchange(released_once_, true)) released_.set_value();
    }
    // Lets it go and waits for its end: the milliseconds of each of its notices.
    std::vector<qint64> finish() {
        release();
        if (thread_.joinable()) thread_.join();
        return elapsed_;
    }

private:
    bool released_once_ = false;
    std::promise<void> stopped_;
    std::promise<void> released_;
    std::vector<qint64> elapsed_;
    std::thread thread_;
};

}  // namespace ado::testing

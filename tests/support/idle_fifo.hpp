// A FIFO that nothing writes to, for tests that a reader does not wait at its open.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace xolner::test {

/// A FIFO that nothing writes to. Should a reader wait for a writer, one comes after a while and ends the wait.
class Idle_Fifo {
public:
    Idle_Fifo() {
        EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
        rescuer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            const auto done = [this] { return done_; };
            if (done_changed_.wait_for(lock, std::chrono::seconds(20), done)) return;
            waited = true;
            do {  // a reader that waits in its open lets a writer in, and reads the end of the file once it has gone
                if (const int descriptor = open(name.c_str(), O_WRONLY | O_NONBLOCK); descriptor >= 0)
                    close(descriptor);
            } while (!done_changed_.wait_for(lock, std::chrono::milliseconds(100), done));
        });
    }
    ~Idle_Fifo() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_one();
        rescuer_.join();
        std::filesystem::remove(name);
    }

    const std::string name =
        (std::filesystem::temp_directory_path() / ("xolner-fifo-" + std::to_string(std::random_device()()))).string();
    std::atomic<bool> waited = false;

private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread rescuer_;
};

}  // namespace xolner::test

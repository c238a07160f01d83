// Worker threads that the program keeps and joins at exit, so none outlives the objects it uses.
#pragma once

#include <functional>
#include <stop_token>

namespace platform
{

// Runs work on a new thread. Threads that have finished are joined on the next start; the rest at
// JoinWorkerThreads.
void StartWorkerThread(std::function<void(std::stop_token)> work);

// Asks every running worker to stop (through its stop_token) and joins them all; call at exit, not from a worker.
// Workers started afterwards are kept as before.
void JoinWorkerThreads();

}  // namespace platform

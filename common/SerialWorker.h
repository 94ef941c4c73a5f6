#pragma once

#include <functional>
#include <memory>

// One long-lived worker that runs the jobs it is given one at a time, in order: for work asked
// for at every tick of a timer, where a thread per tick would start thousands over a station's
// hours. A job that is still waiting to start takes the place of a new one: it reads the state
// when it runs, as the new one would. The worker is started with the first job and never ends.
class SerialWorker
{
  public:
    SerialWorker();
    // Queues the job unless one is waiting to start; false when no thread could be made.
    bool Post(std::function<void()> job);

  private:
    struct Queue;
    std::shared_ptr<Queue> m_queue; // shared with the thread, which outlives the object
};

/*
 * Runs connection jobs on pthreads with a fixed 64 MiB stack, and adds one spare worker whenever
 * the last idle worker takes a job, up to maximumWorkers. enqueue() appends under the mutex and
 * wakes one worker. work() waits on jobAdded, takes the front job, decides under the lock whether
 * a spare is needed, and launches it after unlocking. Callers raise startingWorkers and
 * launchedWorkers before startWorker(), which lowers them again if pthread_create fails.
 * shutdown() sets stopping, waits until every launched worker's handle is in workers, then joins
 * them; workers return only once the queue is empty.
 */
#include "workerpool.h"

#include <cstdio>

namespace {

// Pages are only committed as they are touched.
constexpr size_t stackBytes = 64 * 1024 * 1024;

// One counter per thread, so each worker counts only the jobs it has taken itself.
thread_local unsigned long long jobsStarted = 0;

} // namespace

WorkerPool::WorkerPool(size_t initialWorkers, size_t maximumWorkers)
    : maximumWorkers(maximumWorkers)
{
    for (size_t i = 0; i < initialWorkers; ++i) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++startingWorkers;
            ++launchedWorkers;
        }
        startWorker();
    }
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
    }
    jobAdded.notify_one();
}

void WorkerPool::shutdown()
{
    std::vector<pthread_t> joined;
    {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
        // A pthread_create still in flight would have its handle pushed after the swap and never
        // be joined; startWorker() notifies once the handle is recorded or its counts are undone.
        workerStarted.wait(lock, [this] { return workers.size() == launchedWorkers; });
        joined.swap(workers);
        // A second shutdown(), such as the destructor's after an explicit call, then finds 0 == 0
        // and joins nothing.
        launchedWorkers = 0;
    }
    jobAdded.notify_all();
    for (const pthread_t worker : joined)
        pthread_join(worker, nullptr);
}

void WorkerPool::startWorker()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t worker;
    // The pool is passed as the thread argument, so it must outlive every worker; shutdown() joins
    // them before destruction.
    const bool started = pthread_create(&worker, &attributes, &WorkerPool::run, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        std::fprintf(stderr, "kerlo-local: cannot start another worker\n");
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (started) {
            workers.push_back(worker);
        } else {
            // Undoes the caller's counts, so shutdown's wait can still be satisfied and a later
            // spare can be tried.
            --startingWorkers;
            --launchedWorkers;
        }
    }
    workerStarted.notify_all();
}

void *WorkerPool::run(void *pool)
{
    static_cast<WorkerPool *>(pool)->work();
    return nullptr;
}

void WorkerPool::work()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        --startingWorkers;
    }
    for (;;) {
        std::function<void()> job;
        bool addSpare = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ++idleWorkers;
            jobAdded.wait(lock, [this] { return !jobs.empty() || stopping; });
            --idleWorkers;
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
            // The last idle worker starts a spare, here and unlocked rather than in
            // enqueue(): the accepting thread must not wait for a thread to start, or the
            // listen backlog fills and new connections stall for a second.
            addSpare = idleWorkers == 0 && startingWorkers == 0 && !stopping &&
                       launchedWorkers < maximumWorkers;
            // With initial 1 and maximum 4, the first job leaves idle 0, starting 0 and launched 1
            // < 4, so launched becomes 2.
            if (addSpare) {
                ++startingWorkers;
                ++launchedWorkers;
            }
        }
        if (addSpare)
            startWorker();
        // Counted before the job runs, so the running job is included.
        ++jobsStarted;
        job();
    }
}

unsigned long long WorkerPool::jobsOfThisWorker()
{
    return jobsStarted;
}

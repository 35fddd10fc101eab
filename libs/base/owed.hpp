#pragma once

namespace kestrune {

/// One thing that the interface thread has still to take in: the result of a job not yet collected, a message not yet
/// received, a job still at work for it. Every one in the process is counted, so that a resting window asks a single
/// question (`owes_the_interface`) and a worker that nothing names still has its result shown at once. Copies count
/// as one more each; a moved-from one counts no longer.
class Owed {
public:
    Owed();
    Owed(const Owed& other);
    Owed(Owed&& other) noexcept;
    Owed& operator=(Owed other) noexcept;
    ~Owed();

private:
    bool counts_ = true;
};

/// Whether anything in the process is owed to the interface thread.
bool owes_the_interface();

}  // namespace kestrune

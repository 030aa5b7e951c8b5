// Whether a run presents itself (the HUD's texts and colours). A replay
// verifier turns it off for the re-simulation: it needs the simulation
// alone, and nothing skipped here feeds back into it.
#pragma once

namespace run {

inline bool presentationOff = false;

// Off while it lives, then as it was.
class PresentationOffScope {
public:
    PresentationOffScope() : was_(presentationOff) { presentationOff = true; }
    ~PresentationOffScope() { presentationOff = was_; }
    PresentationOffScope(const PresentationOffScope&) = delete;
    PresentationOffScope& operator=(const PresentationOffScope&) = delete;

private:
    bool was_;
};

}  // namespace run

// Off-screen targets of the 3D pass: the sun's depth map and the
// multisampled frame that is resolved into the window. Each is rebuilt only
// when its size or sample count changes.
#pragma once

namespace render {

class ShadowTarget {
public:
    ShadowTarget() = default;  // allocated by ensure()
    ~ShadowTarget();
    ShadowTarget(const ShadowTarget&) = delete;
    ShadowTarget& operator=(const ShadowTarget&) = delete;

    // A square depth map of this many texels; 0 frees it.
    void ensure(int size);
    int size() const { return size_; }
    void bindForDrawing() const;  // framebuffer and viewport
    void bindTexture(int unit) const;

private:
    void release();
    unsigned framebuffer_ = 0;
    unsigned depth_ = 0;
    int size_ = 0;
};

class MultisampleTarget {
public:
    MultisampleTarget() = default;
    ~MultisampleTarget();
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;

    // Samples above the driver's limit are lowered to it; 0 or 1 frees the
    // target (the window is drawn directly).
    void ensure(int width, int height, int samples);
    bool active() const { return framebuffer_ != 0; }
    int samples() const { return samples_; }
    void bindForDrawing() const;
    // Resolves into the window's framebuffer, which stays bound.
    void resolve() const;

private:
    void release();
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
    int refused_ = 0;  // a sample count the driver could not make
};

}  // namespace render

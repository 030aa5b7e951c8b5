/*
 * Manages two off-screen framebuffers: a depth-only map for shadows and a multisampled colour and
 * depth frame. For both, ensure() allocates or frees to match the wanted size, and
 * bindForDrawing() then directs drawing there. Afterwards the shadow map is read through
 * bindTexture(), while the multisampled frame is copied to the window by resolve(). A size or
 * framebuffer of zero marks a target as absent, and the OpenGL context must be current for all of
 * this, destruction included.
 */
#include "platform/render/RenderTargets.h"

#include "platform/engine/Log.h"
#include "platform/render/Gl.h"

#include <algorithm>

namespace render {

ShadowTarget::~ShadowTarget() { release(); }

// Can be called repeatedly or on a target that was never allocated: names of 0 are skipped and
// everything is zeroed again.
void ShadowTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depth_) glDeleteTextures(1, &depth_);
    framebuffer_ = depth_ = 0;
    size_ = 0;
}

void ShadowTarget::ensure(int size) {
    if (size == size_) return;
    release();
    if (size <= 0) return;
    glGenTextures(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, depth_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    // Compared in the sampler: linear filtering then gives 2x2 soft edges for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Lookups beyond the edge read the border colour instead of repeating the edge texels, which
    // would stretch shadows outwards.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    const float lit[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // outside the map nothing is shadowed
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, lit);
    // Sampling returns the result of comparing the reference depth with the stored one, not the
    // depth itself, so the shader needs a shadow sampler. With LEQUAL, a point no farther than the
    // stored depth counts as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth_, 0);
    // There is no colour attachment; with a colour buffer still selected for drawing or reading,
    // OpenGL 3.3 may report the framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        engine::log::warn("render: shadow map of " + std::to_string(size) + " texels unavailable; no shadows");
        release();
        return;
    }
    // Set only after the completeness check, so size() stays 0 when there is no usable map.
    size_ = size;
}

// Call after ensure() and only when size() is not 0; otherwise this binds the window's framebuffer
// with an empty viewport.
void ShadowTarget::bindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, size_, size_);
}

void ShadowTarget::bindTexture(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, depth_);
}

MultisampleTarget::~MultisampleTarget() { release(); }

void MultisampleTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
    width_ = height_ = samples_ = 0;
}

void MultisampleTarget::ensure(int width, int height, int samples) {
    // Lowered before the comparison with samples_ below: asking for 16 where the limit is 8
    // matches an existing 8-sample target and does not rebuild it.
    if (samples > 1) {
        GLint limit = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &limit);
        samples = std::min(samples, static_cast<int>(limit));
    }
    if (samples <= 1 || width <= 0 || height <= 0) {
        release();
        return;
    }
    if (framebuffer_ && width == width_ && height == height_ && samples == samples_) return;
    if (samples == refused_) return;  // asked and refused before: stay without, quietly
    release();
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    // Colour and depth must have the same size and sample count, or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        engine::log::warn("render: " + std::to_string(samples) + "x anti-aliasing unavailable; drawing without");
        release();
        refused_ = samples;
        return;
    }
    width_ = width;
    height_ = height;
    samples_ = samples;
}

// Needs active(); without a target this would set an empty viewport on the window.
void MultisampleTarget::bindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

void MultisampleTarget::resolve() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Resolving samples requires source and destination rectangles of equal size, so the target
    // has to be made at the window's pixel size. Depth is not copied, so later drawing in the
    // window cannot test against the scene's depth.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace render

/*
 * Uploads triangle lists to the GPU once and draws them from there, and builds the vertex lists of
 * the stock cube and cylinder. The shape functions return plain CPU data without touching OpenGL;
 * a Mesh copies such a list into a vertex buffer and records its layout in a vertex array. A Mesh
 * needs a current OpenGL context when it is built, drawn and destroyed.
 */
#include "platform/render/Mesh.h"

#include "platform/render/Gl.h"

#include <cmath>
#include <cstddef>

namespace render {

// count_ holds vertices, not triangles, as glDrawArrays expects. The vector is copied by
// glBufferData and may be freed afterwards.
Mesh::Mesh(const std::vector<Vertex>& triangles) : count_(static_cast<int>(triangles.size())) {
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(Vertex)),
                 triangles.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Attribute 0 is the position and 1 the normal; the shader's input locations must match. The
    // call also ties the currently bound buffer to the vertex array, so vbo_ must be bound first.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glBindVertexArray(0);
}

Mesh::~Mesh() {
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
}

void Mesh::draw() const {
    glBindVertexArray(vao_);
    glDrawArrays(GL_TRIANGLES, 0, count_);
}

std::vector<Vertex> cubeTriangles() {
    // Each face as two triangles; the shader lights both sides, so winding
    // only has to be consistent, not facing a particular way.
    const glm::vec3 c[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                            {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                            {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    // Corners go around each face, so 0-1-2 and 0-2-3 split it along one diagonal. Row f must
    // match normals[f]; the result is 6 x 6 = 36 vertices.
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                             {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    const glm::vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    std::vector<Vertex> out;
    for (int f = 0; f < 6; ++f) {
        const int* q = faces[f];
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back({c[q[k]], normals[f]});
    }
    return out;
}

std::vector<Vertex> cylinderTriangles(int segments) {
    std::vector<Vertex> out;
    // A full turn in radians divided by the segments: 24 segments give 15 degrees each.
    const float step = 6.28318530718f / static_cast<float>(segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = step * static_cast<float>(i), a1 = step * static_cast<float>(i + 1);
        const glm::vec3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
        const glm::vec3 b0 = d0 * 0.5f + glm::vec3(0, -0.5f, 0), b1 = d1 * 0.5f + glm::vec3(0, -0.5f, 0);
        const glm::vec3 t0 = b0 + glm::vec3(0, 1, 0), t1 = b1 + glm::vec3(0, 1, 0);
        // One side quad with outward normals, shared in direction with the neighbouring segment so
        // the side shades as round. With the two cap triangles below, a segment adds 12 vertices,
        // 288 for 24 segments.
        out.insert(out.end(), {{b0, d0}, {b1, d1}, {t1, d1}, {b0, d0}, {t1, d1}, {t0, d0}});
        out.insert(out.end(), {{glm::vec3(0, 0.5f, 0), {0, 1, 0}}, {t0, {0, 1, 0}}, {t1, {0, 1, 0}}});
        out.insert(out.end(), {{glm::vec3(0, -0.5f, 0), {0, -1, 0}}, {b1, {0, -1, 0}}, {b0, {0, -1, 0}}});
    }
    return out;
}

}  // namespace render

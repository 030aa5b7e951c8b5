// Triangle meshes on the GPU: position + normal per vertex. The stock shapes
// are unit-sized and centred on the origin, scaled by each item's matrix.
#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace render {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
};

class Mesh {
public:
    explicit Mesh(const std::vector<Vertex>& triangles);  // three vertices per triangle
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void draw() const;

private:
    unsigned vao_ = 0;
    unsigned vbo_ = 0;
    int count_ = 0;
};

// Unit cube, -0.5..0.5 on every axis.
std::vector<Vertex> cubeTriangles();
// Cylinder of radius 0.5 and height 1 about the y axis.
std::vector<Vertex> cylinderTriangles(int segments = 24);

}  // namespace render

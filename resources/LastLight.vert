#version 330 core
// One triangle that covers the whole drawable, made from the vertex index alone (no
// vertex buffer): (0, 0), (2, 0), (0, 2) in unit coordinates. `painting` is the
// position in the painting, x to the right and y down from its top-left corner.
out vec2 painting;

void main() {
    vec2 unit = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    painting = vec2(unit.x, 1.0 - unit.y);
    gl_Position = vec4(unit * 2.0 - 1.0, 0.0, 1.0);
}

#version 330 core
// One quad over the viewport; the frame's first row (top of the picture) is at the top. A frame stored
// turned is read turned back by `quarterTurns` clockwise quarter turns.
const vec2 corners[4] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(-1.0, 1.0), vec2(1.0, 1.0));
uniform int quarterTurns;
out vec2 uv;
out vec2 upright;
void main() {
    vec2 p = corners[gl_VertexID];
    vec2 shown = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);
    if (quarterTurns == 1) {
        uv = vec2(shown.y, 1.0 - shown.x);
    } else if (quarterTurns == 2) {
        uv = vec2(1.0 - shown.x, 1.0 - shown.y);
    } else if (quarterTurns == 3) {
        uv = vec2(1.0 - shown.y, shown.x);
    } else {
        uv = shown;
    }
    upright = shown;
    gl_Position = vec4(p, 0.0, 1.0);
}

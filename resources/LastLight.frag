#version 330 core
// The welcome painting in motion: the lake below the far shore shimmers with small
// moving waves and glints, and the boat rocks gently on them, its sail breathing.
// Inputs: the painting (1672 x 941, row 0 at the top), the boat's mask (R: hull, mast
// and rigging; G: the sail; 320 x 400 over painting pixels x 1150..1310,
// y 468..668) and the animation time in seconds.
uniform sampler2D paintingTexture;
uniform sampler2D maskTexture;
uniform float elapsed;

in vec2 painting;
out vec4 colour;

const vec2 size = vec2(1672.0, 941.0);
const vec2 maskOrigin = vec2(1150.0, 468.0);
const vec2 maskSize = vec2(160.0, 200.0);
const float horizon = 560.0;
const vec2 pivot = vec2(1230.0, 652.0);  // where the hull sits in the water

vec3 picture(vec2 p) { return texture(paintingTexture, p / size).rgb; }

vec2 boat(vec2 p) {
    vec2 m = (p - maskOrigin) / maskSize;
    if (any(lessThan(m, vec2(0.0))) || any(greaterThan(m, vec2(1.0)))) return vec2(0.0);
    return texture(maskTexture, m).rg;
}

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0)), f.x), f.y);
}

// The water's displacement at a painting pixel: crossing trains of small waves that
// grow towards the viewer (sines only, cheap on any device).
vec2 waves(vec2 p) {
    float depth = max(p.y - horizon, 0.0);
    float reach = smoothstep(0.0, 24.0, depth);
    float scale = 1.0 + depth * 0.05;
    float rows = depth / (2.0 + depth * 0.04);
    float a = sin(p.y * 0.55 / scale + elapsed * 1.7 + sin(p.x * 0.011 + elapsed * 0.4) * 2.0);
    float b = sin(p.x / (13.0 * scale) + rows * 1.3 - elapsed * 0.9) * sin(p.x / (29.0 * scale) - rows * 0.7 + elapsed * 0.5);
    return vec2((a * 0.9 + b * 1.1) * scale, b * 0.4 * scale) * reach;
}

// How still the water lies around the boat: its hull and sail keep their own motion,
// so the waves fade out over the last 14 pixels towards the boat's box.
float calm(vec2 p) {
    vec2 outside = max(max(vec2(1160.0, 470.0) - p, p - vec2(1300.0, 656.0)), vec2(0.0));
    return 1.0 - smoothstep(0.0, 14.0, length(outside));
}

void main() {
    vec2 p = painting * size;

    vec3 c;
    if (p.y > horizon) {
        c = picture(p + waves(p) * (1.0 - calm(p)));
        // Glints that come and go where the sun's path lies.
        float across = (p.x - 1420.0) / (12.0 + (p.y - horizon) * 0.5);
        if (abs(across) < 3.0) {
            float glint = smoothstep(0.82, 0.98, noise(vec2(p.x / 3.5, (p.y - horizon) / 1.2 + elapsed * 2.0)));
            c += vec3(1.0, 0.75, 0.45) * exp(-across * across) * glint * 0.35;
        }
    } else {
        c = picture(p);
    }

    // The boat rocks about its waterline; its sail swells and eases.
    if (p.x > 1140.0 && p.x < 1320.0 && p.y > 458.0 && p.y < 678.0) {
        float angle = sin(elapsed * 0.8) * 0.012 + sin(elapsed * 1.9) * 0.004;
        float lift = sin(elapsed * 1.1) * 0.6;
        mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle));
        vec2 q = turn * (p - pivot) + pivot + vec2(0.0, lift);
        float swell = sin(elapsed * 0.9) * 0.8 * smoothstep(500.0, 630.0, q.y);
        vec2 moved = boat(q);
        vec2 sailAt = q + vec2(swell * smoothstep(1182.0, 1265.0, q.x), 0.0);
        vec2 original = boat(p);
        // Where the still boat stood but the moving one is not, show what lies beside it.
        float uncovered = clamp(max(original.r, original.g) - max(moved.r, moved.g), 0.0, 1.0);
        if (uncovered > 0.0) {
            vec2 right = vec2(p.x + 4.0, p.y), left = vec2(p.x - 4.0, p.y);
            vec2 r = boat(right);
            c = mix(c, picture(max(r.r, r.g) > 0.0 ? left : right), uncovered);
        }
        if (moved.g > 0.0) c = mix(c, picture(sailAt), moved.g);
        if (moved.r > 0.0) c = mix(c, picture(q), moved.r);
    }
    colour = vec4(c, 1.0);
}

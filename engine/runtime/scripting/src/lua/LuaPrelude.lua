-- The script-facing API: vec3, math helpers, print and the Behaviour base class over
-- the engine functions. The engine table arrives as this chunk's argument and stays
-- in a local, out of scripts' reach, and so does the second argument, which makes the
-- vector functions in C over the prelude's vector metatable: vectors are made often;
-- the third starts a fresh deadline. Returns the host's table (class, new and the
-- entries of an instance's calls).

local E, makeVectorFunctions, rearmDeadline = ...

local setmetatable, getmetatable, rawget = setmetatable, getmetatable, rawget
local type, tostring, select, pairs, error = type, tostring, select, pairs, error
local sqrt, max = math.sqrt, math.max
local format, concat = string.format, table.concat

local getTransform, setTransform = E.getTransform, E.setTransform

---------------------------------------------------------------------------------
-- vec3

local Vec3 = {}
local Vec3Meta = { __index = Vec3, __metatable = false }

-- vec3(t) of a table whose metatable may run code when it is indexed.
local new3
local function vectorFromTable(t)
    return new3(t.x or t[1] or 0, t.y or t[2] or 0, t.z or t[3] or 0)
end

-- new3(x, y, z), vec3's call, the transform of an entity as a vector and the C forms
-- of the transform methods (see LuaVectorFunctions.h).
local callVector, transformVector, transformMethod
new3, callVector, transformVector, transformMethod = makeVectorFunctions(Vec3Meta, vectorFromTable)

local function isVec(v)
    return type(v) == "table"
end

function Vec3.length(a)
    return sqrt(a.x * a.x + a.y * a.y + a.z * a.z)
end

function Vec3.normalized(a)
    local length = Vec3.length(a)
    if length < 1e-8 then
        return new3(0, 0, 0)
    end
    return new3(a.x / length, a.y / length, a.z / length)
end

function Vec3.dot(a, b)
    return a.x * b.x + a.y * b.y + a.z * b.z
end

function Vec3.cross(a, b)
    return new3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x)
end

function Vec3.distance(a, b)
    local dx, dy, dz = a.x - b.x, a.y - b.y, a.z - b.z
    return sqrt(dx * dx + dy * dy + dz * dz)
end

function Vec3.lerp(a, b, t)
    return new3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t)
end

function Vec3.unpack(a)
    return a.x, a.y, a.z
end

Vec3Meta.__add = function(a, b)
    return new3(a.x + b.x, a.y + b.y, a.z + b.z)
end

Vec3Meta.__sub = function(a, b)
    return new3(a.x - b.x, a.y - b.y, a.z - b.z)
end

Vec3Meta.__unm = function(a)
    return new3(-a.x, -a.y, -a.z)
end

Vec3Meta.__mul = function(a, b)
    if type(a) == "number" then
        return new3(a * b.x, a * b.y, a * b.z)
    elseif type(b) == "number" then
        return new3(a.x * b, a.y * b, a.z * b)
    end
    return new3(a.x * b.x, a.y * b.y, a.z * b.z)
end

Vec3Meta.__div = function(a, b)
    if type(b) == "number" then
        return new3(a.x / b, a.y / b, a.z / b)
    end
    return new3(a.x / b.x, a.y / b.y, a.z / b.z)
end

Vec3Meta.__eq = function(a, b)
    return a.x == b.x and a.y == b.y and a.z == b.z
end

Vec3Meta.__tostring = function(a)
    return format("vec3(%g, %g, %g)", a.x, a.y, a.z)
end

vec3 = setmetatable({
    zero = function() return new3(0, 0, 0) end,
    up = function() return new3(0, 1, 0) end,
    forward = function() return new3(0, 0, -1) end,
    right = function() return new3(1, 0, 0) end,
}, {
    __metatable = false,
    -- vec3(x, y, z), vec3(n) and vec3(table): the commonest call of all.
    __call = callVector,
})

-- A vector from what a script passed: a vector or a table like one; nil gives `fallback`.
local function asVec(v, fallback)
    if v == nil then
        return fallback
    end
    return v
end

local kOrigin = new3(0, 0, 0)
local kWhite = new3(1, 1, 1)
local kRed = new3(1, 0, 0)
local kGreen = new3(0, 1, 0)
local kAccent = new3(0.33, 0.56, 0.95)

---------------------------------------------------------------------------------
-- math and print

function math.clamp(v, lo, hi)
    if v < lo then return lo end
    if v > hi then return hi end
    return v
end

function math.lerp(a, b, t)
    return a + (b - a) * t
end

function math.sign(v)
    if v > 0 then return 1 end
    if v < 0 then return -1 end
    return 0
end

function print(...)
    local parts = {}
    for i = 1, select("#", ...) do
        parts[i] = tostring((select(i, ...)))
    end
    E.log(0, concat(parts, " "))
end

---------------------------------------------------------------------------------
-- Names of inputs

local keyIndex, mouseIndex, buttonIndex, axisIndex = E.names()

-- The index of `name` in `names`; an unknown name is an error of the script that
-- called the Behaviour method (three levels up).
local function lookup(names, kind, name)
    local index = names[name]
    if index == nil then
        error(format("unknown %s '%s'", kind, tostring(name)), 3)
    end
    return index
end

---------------------------------------------------------------------------------
-- Behaviour

local Behaviour = {}
Behaviour.__index = Behaviour
_G.Behaviour = Behaviour

function Behaviour:extend()
    local class = {}
    class.__index = class
    return setmetatable(class, { __index = self })
end

local function pick(self, e)
    if e == nil then
        return self.entity
    end
    return e
end

local function joined(name, ...)
    local parts = {}
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        local t = type(v)
        if t ~= "string" and t ~= "number" then
            error(format("bad argument #%d to '%s' (string or number expected, got %s)", i, name, t), 3)
        end
        parts[i] = v
    end
    return concat(parts, " ")
end

-- Entities

function Behaviour:name(e) return E.name(pick(self, e)) end
function Behaviour:find(name) return E.find(name) end
function Behaviour:findAll(name) return E.findAll(name) end
function Behaviour:clone(e) return E.clone(pick(self, e)) end
function Behaviour:destroy(e) E.destroy(pick(self, e)) end
function Behaviour:loadScene(path) return E.loadScene(path) end
function Behaviour:param(name, fallback) return E.parameter(self.entity, name, fallback or 0) end
function Behaviour:exists(e) return getTransform(pick(self, e), 0) ~= nil end

function Behaviour:spawn(prefab, position)
    local p = asVec(position, kOrigin)
    return E.spawn(prefab, p.x, p.y, p.z)
end

-- Transform

local transformOf
do
    -- Named as the engine function it reads through, which its argument errors name
    -- (the parentheses keep the call from being a tail call, which has no name).
    local getTransform = transformVector

    transformOf = function(e, which)
        return (getTransform(e, which))
    end

    function Behaviour:position()
        return (getTransform(self.entity, 0))
    end
end

function Behaviour:rotation() return transformOf(self.entity, 1) end
function Behaviour:scale() return transformOf(self.entity, 2) end
function Behaviour:positionOf(e) return transformOf(e, 0) end
function Behaviour:rotationOf(e) return transformOf(e, 1) end

function Behaviour:setPosition(v) return setTransform(self.entity, 0, v.x, v.y, v.z) end
function Behaviour:setRotation(v) return setTransform(self.entity, 1, v.x, v.y, v.z) end
function Behaviour:setScale(v) return setTransform(self.entity, 2, v.x, v.y, v.z) end
function Behaviour:setPositionOf(e, v) return setTransform(e, 0, v.x, v.y, v.z) end
function Behaviour:setRotationOf(e, v) return setTransform(e, 1, v.x, v.y, v.z) end

local function addTo(e, which, v)
    local x, y, z = getTransform(e, which)
    if x == nil then
        return false
    end
    return setTransform(e, which, x + v.x, y + v.y, z + v.z)
end

function Behaviour:moveBy(v) return addTo(self.entity, 0, v) end
function Behaviour:rotateBy(v) return addTo(self.entity, 1, v) end

-- The commonest calls of all in C; each keeps the Lua form above for what its fast
-- path does not take (a missing or non-number field, a non-table argument), so
-- errors, metamethods and yields are as they were.
for name, form in pairs({
    position = { "get", 0 }, rotation = { "get", 1 }, scale = { "get", 2 },
    setPosition = { "set", 0 }, setRotation = { "set", 1 }, setScale = { "set", 2 },
    moveBy = { "add", 0 }, rotateBy = { "add", 1 },
}) do
    Behaviour[name] = transformMethod(form[1], form[2], Behaviour[name])
end

-- Physics

function Behaviour:velocity(e)
    local x, y, z = E.getVelocity(pick(self, e))
    return new3(x or 0, y or 0, z or 0)
end

function Behaviour:setVelocity(v, e) return E.setVelocity(pick(self, e), v.x, v.y, v.z) end
function Behaviour:addForce(v, e) return E.addForce(pick(self, e), v.x, v.y, v.z, false) end
function Behaviour:addImpulse(v, e) return E.addForce(pick(self, e), v.x, v.y, v.z, true) end

function Behaviour:raycast(origin, direction, maxDistance)
    local d = Vec3.normalized(direction)
    local hit, px, py, pz, nx, ny, nz, distance =
        E.raycast(origin.x, origin.y, origin.z, d.x, d.y, d.z, maxDistance or 100)
    if hit == false then
        return nil
    end
    return { entity = hit, point = new3(px, py, pz), normal = new3(nx, ny, nz), distance = distance }
end

-- Character, vehicle, ragdoll

function Behaviour:move(velocity) return E.character(self.entity, 0, velocity.x, velocity.y, velocity.z) end
function Behaviour:jump(speed) return E.character(self.entity, 1, speed or 6) end
function Behaviour:grounded() return E.character(self.entity, 2) end

function Behaviour:drive(throttle, steering, brake, handbrake)
    return E.vehicle(self.entity, throttle or 0, steering or 0, brake or 0, handbrake or 0)
end

function Behaviour:vehicleSpeed() return E.vehicleSpeed(self.entity) end
function Behaviour:setRagdoll(active) return E.ragdoll(self.entity, active and 1 or 0) end
function Behaviour:isRagdoll() return E.ragdoll(self.entity, 2) end

-- Input

function Behaviour:keyDown(key) return E.keyDown(lookup(keyIndex, "key", key)) end
function Behaviour:keyPressed(key) return E.inputEdge(2, lookup(keyIndex, "key", key)) end
function Behaviour:mouseDown(button) return E.mouseDown(lookup(mouseIndex, "mouse button", button or "Left")) end

function Behaviour:mousePressed(button)
    return E.inputEdge(0, lookup(mouseIndex, "mouse button", button or "Left"))
end

function Behaviour:mouseReleased(button)
    return E.inputEdge(1, lookup(mouseIndex, "mouse button", button or "Left"))
end

function Behaviour:mouseDelta()
    local x, y = E.mouseDelta()
    return new3(x, y, 0)
end

function Behaviour:mousePosition()
    local x, y = E.mousePosition()
    return new3(x, y, 0)
end

function Behaviour:action(name) return E.input(0, 0, name) ~= 0 end
function Behaviour:actionPressed(name) return E.input(1, 0, name) ~= 0 end
function Behaviour:axis(name) return E.input(2, 0, name) end
function Behaviour:gamepadConnected() return E.input(3) ~= 0 end
function Behaviour:gamepadButton(b) return E.input(4, lookup(buttonIndex, "gamepad button", b)) ~= 0 end
function Behaviour:gamepadPressed(b) return E.input(5, lookup(buttonIndex, "gamepad button", b)) ~= 0 end
function Behaviour:gamepadAxis(a) return E.input(6, lookup(axisIndex, "gamepad axis", a)) end

-- Time and log

function Behaviour:time() return E.time() end
function Behaviour:log(...) E.log(0, joined("log", ...)) end
function Behaviour:warn(...) E.log(1, joined("warn", ...)) end

-- Timers: per instance, in self._timers by id.

function Behaviour:after(seconds, fn, interval)
    local timers = rawget(self, "_timers")
    if timers == nil then
        timers = {}
        self._timers = timers
        self._lastTimer = 0
    end
    local id = self._lastTimer + 1
    self._lastTimer = id
    timers[id] = { remaining = seconds, interval = interval, fn = fn }
    return id
end

function Behaviour:every(seconds, fn)
    return self:after(seconds, fn, max(seconds, 0.001))
end

function Behaviour:cancelTimer(id)
    local timers = rawget(self, "_timers")
    local timer = timers and timers[id]
    if timer then
        timer.cancelled = true
        timers[id] = nil
    end
end

function Behaviour:_tick(dt)
    local timers = rawget(self, "_timers")
    if timers == nil or next(timers) == nil then
        return
    end
    -- Due timers are gathered first: their functions may add or cancel timers.
    local due = {}
    for id, timer in pairs(timers) do
        timer.remaining = timer.remaining - dt
        if timer.remaining <= 0 then
            if timer.interval then
                timer.remaining = timer.remaining + timer.interval
            else
                timers[id] = nil
            end
            due[#due + 1] = timer
        end
    end
    for i = 1, #due do
        local timer = due[i]
        if not timer.cancelled then
            timer.fn(self)
        end
    end
end

-- Audio, animation, particles, rendering

function Behaviour:playSound(e) return E.sound(pick(self, e), 1) end
function Behaviour:stopSound(e) return E.sound(pick(self, e), 0) end
function Behaviour:soundPlaying(e) return E.sound(pick(self, e), 2) end
function Behaviour:playAnimation(clip) return E.animation(self.entity, clip or "", 1) end
function Behaviour:stopAnimation() return E.animation(self.entity, "", 0) end
function Behaviour:animationPlaying() return E.animation(self.entity, "", 2) end

function Behaviour:crossfadeAnimation(clip, seconds)
    return E.animationBlend(self.entity, clip, seconds or 0.25)
end

function Behaviour:setAnimFloat(name, value) return E.animParam(self.entity, 0, name, value) end
function Behaviour:setAnimBool(name, value) return E.animParam(self.entity, 1, name, value and 1 or 0) end
function Behaviour:setAnimTrigger(name) return E.animParam(self.entity, 2, name, 1) end
function Behaviour:animState() return (E.animState(self.entity)) end
function Behaviour:emitParticles(count, e) return E.particles(pick(self, e), 2, count or 20) end
function Behaviour:setParticlesPlaying(playing, e) return E.particles(pick(self, e), playing and 1 or 0) end
function Behaviour:particleCount(e) return E.particles(pick(self, e), 3) end
function Behaviour:setColor(rgb, e) return E.setColor(pick(self, e), rgb.x, rgb.y, rgb.z) end
function Behaviour:setMaterial(path, e) return E.setMaterial(pick(self, e), path or "") end

-- HUD and game UI

function Behaviour:screenSize() return E.screenSize() end

function Behaviour:drawRect(x, y, w, h, color, alpha)
    local c = asVec(color, kWhite)
    E.drawRect(x, y, w, h, c.x, c.y, c.z, alpha or 1)
end

function Behaviour:drawText(text, x, y, size, color, alpha)
    local c = asVec(color, kWhite)
    E.drawText(tostring(text), x, y, size or 24, c.x, c.y, c.z, alpha or 1)
end

local function drawAligned(align, text, x, y, size, color, alpha)
    local c = asVec(color, kWhite)
    E.drawTextAligned(tostring(text), x, y, 0, size or 24, align, c.x, c.y, c.z, alpha or 1)
end

function Behaviour:drawTextCentered(...) drawAligned(1, ...) end
function Behaviour:drawTextRight(...) drawAligned(2, ...) end

function Behaviour:button(text, x, y, w, h)
    return (E.ui(0, text, x, y, w or 220, h or 48))
end

function Behaviour:checkbox(text, value, x, y, w, h)
    local clicked = E.ui(1, text, x, y, w or 260, h or 40, value and 1 or 0)
    if clicked then
        value = not value
    end
    return value, clicked
end

function Behaviour:slider(text, value, min, max, x, y, w, h)
    local changed, after = E.ui(2, text, x, y, w or 320, h or 40, value, min, max)
    return after, changed
end

function Behaviour:panel(x, y, w, h) E.ui(3, "", x, y, w, h) end

function Behaviour:uiStyle(accent, fontSize)
    local a = asVec(accent, kAccent)
    E.uiStyle(a.x, a.y, a.z, fontSize or 22)
end

-- Debug drawing

function Behaviour:debugLine(a, b, color)
    local c = asVec(color, kRed)
    E.debugDraw(0, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, 1)
end

function Behaviour:debugBox(center, halfSize, color)
    local c = asVec(color, kGreen)
    E.debugDraw(1, center.x, center.y, center.z, halfSize.x, halfSize.y, halfSize.z, c.x, c.y, c.z, 1)
end

function Behaviour:debugSphere(center, radius, color)
    local c = asVec(color, kGreen)
    E.debugDraw(2, center.x, center.y, center.z, radius, 0, 0, c.x, c.y, c.z, 1)
end

-- Navigation

function Behaviour:findPath(from, to)
    local flat = E.findPath(from.x, from.y, from.z, to.x, to.y, to.z)
    local points = {}
    for i = 1, #flat, 3 do
        points[#points + 1] = new3(flat[i], flat[i + 1], flat[i + 2])
    end
    return points
end

function Behaviour:moveTo(target) return E.navigation(self.entity, 1, target.x, target.y, target.z) end
function Behaviour:stopMoving() return E.navigation(self.entity, 2) end
function Behaviour:isMoving() return E.navigation(self.entity, 3) end

-- Saves

function Behaviour:saveNumber(key, value) E.saveNumber(key, value) end
function Behaviour:loadNumber(key, fallback) return E.loadNumber(key, fallback or 0) end
function Behaviour:saveText(key, value) E.saveText(key, tostring(value)) end
function Behaviour:loadText(key, fallback) return E.loadText(key, fallback or "") end
function Behaviour:hasSave(key) return E.save(4, key) end
function Behaviour:deleteSave(key) return E.save(5, key) end
function Behaviour:deleteAllSaves() return E.save(6) end

-- Localisation, menu, timelines

function Behaviour:tr(key) return E.localize(0, key) or key end
function Behaviour:setLanguage(code) return #E.localize(1, code) == 1 end
function Behaviour:language() return E.localize(2) or "" end
function Behaviour:openGameMenu() return E.gameMenu(0) ~= 0 end
function Behaviour:openGameSettings() return E.gameMenu(2) ~= 0 end
function Behaviour:gameMenuOpen() return E.gameMenu(1) ~= 0 end
function Behaviour:playTimeline(e) return E.timeline(pick(self, e), 0) ~= 0 end
function Behaviour:stopTimeline(e) return E.timeline(pick(self, e), 1) ~= 0 end
function Behaviour:timelinePlaying(e) return E.timeline(pick(self, e), 2) ~= 0 end
function Behaviour:timelineTime(e) return E.timeline(pick(self, e), 3) end
function Behaviour:timelineEvent(name) return E.timeline(nil, 4, name) ~= 0 end

---------------------------------------------------------------------------------
-- The host's side

local host = {}

function host.class(value, file)
    if type(value) ~= "table" then
        error(file .. " must return a behaviour table (local B = Behaviour:extend() ... return B)", 0)
    end
    if getmetatable(value) == nil then
        if rawget(value, "__index") == nil then
            value.__index = value
        end
        setmetatable(value, { __index = Behaviour })
    end
    return value
end

function host.new(class, entity)
    return setmetatable({ entity = entity }, class)
end

-- The entries of an instance's calls, each called protected by the host: the method
-- runs when it is a function (and runs as a tail call, so its errors read as if the
-- host had called it). The function an entry found last is known to be one, which
-- spares the type check on the common path; a private function stands for none.

local function noMethod() end
local knownStart, knownUpdate, knownCollision = noMethod, noMethod, noMethod
local preludeTick = Behaviour._tick

function host.start(self)
    local method = self.start
    if method ~= knownStart then
        if type(method) ~= "function" then
            return
        end
        knownStart = method
    end
    return method(self)
end

-- `timers` is the instance's own _timers, which the host read. The timers' tick runs
-- first, with a deadline of its own, unless it is the prelude's and there are none.
function host.update(self, dt, timers)
    local tick = self._tick
    if timers ~= nil or tick ~= preludeTick then
        if type(tick) == "function" then
            tick(self, dt)
        end
        rearmDeadline()
    end
    local method = self.update
    if method ~= knownUpdate then
        if type(method) ~= "function" then
            return
        end
        knownUpdate = method
    end
    return method(self, dt)
end

function host.collision(self, other)
    local method = self.onCollision
    if method ~= knownCollision then
        if type(method) ~= "function" then
            return
        end
        knownCollision = method
    end
    return method(self, other)
end

return host

-- Run by ardour7-lua: creates a session on the dummy audio backend with one stereo track,
-- puts our plug-in on it the way a user would (one of its programs, then parameter moves),
-- optionally lists its parameters as the host sees them, and saves the session.
--
-- Environment: VZ_SESSION_DIR, VZ_SESSION_NAME, VZ_PLUGIN (the name the host indexed),
-- VZ_PRESET (a program name), VZ_SETS ("index=normalised;..."), VZ_LIST_PARAMS (any value),
-- VZ_HOST_BYPASS (any value: the plug-in is bypassed with the host's own bypass control).

local function need(name)
    local value = os.getenv(name)
    if value == nil or value == "" then
        error(name .. " is not set")
    end
    return value
end

local function fail(message)
    print("FAIL: " .. message)
    os.exit(1)
end

ARDOUR.config():set_hide_dummy_backend(false)
if not AudioEngine:set_backend("None (Dummy)", "", "") then
    fail("the dummy audio backend did not start")
end

local session = create_session(need("VZ_SESSION_DIR"), need("VZ_SESSION_NAME"), 48000)
if session == nil then
    fail("no session created")
end

local tracks = session:new_audio_track(2, 2, nil, 1, "Input", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()

-- Ardour connects a new track's outputs to the master bus on a thread of its own. A session
-- saved before that has a track that reaches nothing, and its export is silence.
local function outputs_connected()
    local io = track:output()
    return io:audio(0):connected() and io:audio(1):connected()
end
local waited = 0
while not outputs_connected() do
    if waited >= 10000 then
        fail("the track's outputs were not connected within 10 s")
    end
    ARDOUR.LuaAPI.usleep(10000)
    waited = waited + 10
end
print(string.format("track connected after %d ms", waited))
local processor = ARDOUR.LuaAPI.new_plugin(session, need("VZ_PLUGIN"), ARDOUR.PluginType.LXVST, "")
if processor:isnil() then
    fail("the host does not know the plug-in " .. need("VZ_PLUGIN"))
end
track:add_processor_by_index(processor, 0, nil, true)
local insert = processor:to_insert()
local plugin = insert:plugin(0)

local preset_name = os.getenv("VZ_PRESET")
if preset_name ~= nil and preset_name ~= "" then
    local preset = plugin:preset_by_label(preset_name)
    if preset == nil or not plugin:load_preset(preset) then
        fail("the host cannot load the program " .. preset_name)
    end
    print(string.format("program: %s (%s)", preset.label, preset.uri))
end

for index, value in string.gmatch(os.getenv("VZ_SETS") or "", "(%d+)=([%d.]+)") do
    if not ARDOUR.LuaAPI.set_processor_param(processor, tonumber(index), tonumber(value)) then
        fail("set_processor_param refused parameter " .. index)
    end
    print(string.format("parameter %s set to %s", index, value))
end

local bypass = os.getenv("VZ_HOST_BYPASS")
if bypass ~= nil and bypass ~= "" then
    -- What the processor box's bypass button does.
    insert:enable(false)
    if insert:enabled() then
        fail("the host did not bypass the plug-in")
    end
    print("bypassed by the host")
end

if os.getenv("VZ_LIST_PARAMS") then
    print(string.format("parameters: %d", plugin:parameter_count()))
    for i = 0, plugin:parameter_count() - 1 do
        local _, described = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
        local descriptor = described[2]
        local value = ARDOUR.LuaAPI.get_plugin_insert_param(insert, i)
        print(string.format("param %2d %-8s range %.1f..%.1f default %.6f value %.6f", i, descriptor.label,
                            descriptor.lower, descriptor.upper, descriptor.normal, value))
    end
end

session:save_state("", false, false, false, false, false)
close_session()
print("saved")

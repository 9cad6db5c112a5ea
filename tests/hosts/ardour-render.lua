-- Renders a voice through MyZumvoce in a new Ardour session, headless (ardour7-lua, the dummy
-- audio back end): one mono track whose first processor plays the voice (the "ZV Voice" DSP
-- script that check-hosts.sh writes), then the plug-in, exported as WAV at the session's rate.
-- Read from the environment: ZV_SESSION (folder to make), ZV_FORMAT (LV2, LXVST or VST3),
-- ZV_PLUGIN (the plug-in's URI or unique id), ZV_FRAMES (how long), ZV_OUT (folder), ZV_NAME.
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(os.getenv("ZV_SESSION"), "zv", 44100)
assert(session, "no session")
local tracks = session:new_audio_track(1, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
local track = tracks:front()

local voice = ARDOUR.LuaAPI.new_luaproc(session, "ZV Voice")
assert(not voice:isnil(), "no ZV Voice script")
track:add_processor_by_index(voice, 0, nil, true)

local format = ARDOUR.PluginType[os.getenv("ZV_FORMAT")]
local plugin = ARDOUR.LuaAPI.new_plugin(session, os.getenv("ZV_PLUGIN"), format, "")
assert(not plugin:isnil(), "Ardour does not find the plug-in")
track:add_processor_by_index(plugin, 1, nil, true)
print("zv: " .. track:nth_plugin(1):name() .. " on the track")

local export = session:simple_export()
export:set_name(os.getenv("ZV_NAME"))
export:set_folder(os.getenv("ZV_OUT"))
export:set_range(0, tonumber(os.getenv("ZV_FRAMES")))
assert(export:set_preset("75969a1c-3133-4694-864b-a1fa50e43348"), "no WAV export preset") -- "WAV @ session-rate"
assert(export:run_export(), "the export failed")
print("zv: exported")
close_session()
quit()

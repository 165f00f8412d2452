"""English texts of the widget tray's tiles, by the string id their code reads,
and the names its views and the no-clock page give their words.

TRAY_SWITCHER: ids read through the tray view's own language (the switcher
bundle). TRAY_SYSTEM: ids read through the system strings. A text the code
prints in pieces around a number keeps the spaces on the pieces.
"""

TRAY_SWITCHER = [
    # The no-data text of every tile, the saved-time formats (the first for the
    # 24-hour clock), the pair texts and their word orders
    (210520208, "--"), (366653768, "%H:%M"), (64008007, "%I:%M %p"),
    (166799489, ""), (1054221432, " / "), (587759019, ""), (273415969, "1"),
    (384903553, ""), (198583672, " / "), (588676524, ""), (274267938, "1"),
    # Activity tiles
    (651563748, "No data yet"), (794832075, "steps"), (791162052, "step"), (789589185, "steps"),
    (402563796, "Goal met!"), (396755555, "hours"), (883358562, "hour"), (631699554, "hours"),
    (670922134, "bpm"), (171567948, "Goal: "), (713640302, " days"), (849429965, "No exercise this week"),
    # Cycle tile
    (681635376, "Nothing logged yet"), (1024655799, "Day"), (539407236, "of your cycle"),
    (1022886324, "Day"), (86421636, "of your cycle"), (202663471, ""), (517680105, "day left"),
    (722756399, ""), (515320806, "days left"), (408401043, "Period"), (175493041, "Fertile: "),
    (33599058, " day left"), (594857137, "Fertile: "), (30846543, " days left"),
    (349074814, "Fertile window soon"), (618471834, "Fertile window"), (859481255, "Period soon"),
    (1027839074, "Cycle tracking"),
    # Water and weight units
    (915301586, "fl oz"), (33617406, "ml"), (447241686, "cups"),
    (1041167753, "lb"), (1037497730, "lb"), (1035924863, "lb"),
    (893121678, "kg"), (889451655, "kg"), (887878788, "kg"),
    (1035009179, "st"), (1031339156, "st"), (1029766289, "st"),
    # Weight footers: before and after the amount, by unit and direction
    (423079774, "At your goal"),
    (260839299, ""), (289046426, "lb to gain"), (579605635, ""), (285900695, "lb to gain"),
    (528161922, ""), (9404063, "kg to gain"), (846928258, ""), (6258332, "kg to gain"),
    (466101896, ""), (215319721, "lb to lose"), (784802696, ""), (212173990, "lb to lose"),
    (733424519, ""), (1009419182, "kg to lose"), (1052190855, ""), (1006273451, "kg to lose"),
    (1001539286, "No weight goal"),
    # Food and water footers
    (259869499, ""), (126498766, " cal over"), (615908737, ""), (671055240, " cal left"),
    (8666309, ""), (101958079, " over"), (550296321, "Log water on your phone"),
    # Sleep
    (194425655, "Goal"), (584803305, "h"), (595445339, "min"), (289438169, "No sleep logged"),
    (425633530, "No sleep score"), (193607469, "Score"), (765193878, "fair"), (422699142, "good"),
    (660398221, "very good"), (744244805, "excellent"),
]

TRAY_SYSTEM = [
    # Goal tiles: what is left, what is over, the goal met
    (30523175, ""), (43459650, " to go"), (57171052, "over"),
    (99915181, "Steps goal met"), (557029648, "Floors goal met"), (565902180, "Distance goal met"),
    (388626287, "Goal met"),
    # Distance units by the rounded distance: zero, one, other
    (793493559, "km"), (795589689, "mi"), (105625911, "km"), (107656505, "mi"),
    (424326711, "km"), (426422841, "mi"),
    # Count-of-total texts: the connector and whether the total comes first
    (779987910, "of"), (35474861, ""), (776317887, "of"), (287131309, ""),
    (774745020, "of"), (1008550829, ""),
    # Heart rate and exercise
    (860820617, "Resting "), (27166103, " bpm"), (556435147, "days"),
    (1032768974, "Weekly goal met"), (1010413725, "Keep it up"), (351903411, "Goal beaten"),
    # Food, water and weight
    (447976966, "cal"), (231850023, ""), (44311619, " to go"), (950099159, "No weight logged"),
    (1034755942, "Goal: "), (506749602, ""),
    # Readiness
    (977283246, "Wear your watch to sleep"), (425309841, "1 more night needed"),
    (374132521, "%d more nights needed"), (389452212, "No score yet"), (1000023632, "Building your score"),
    (729531187, "Take it easy today"), (533604135, "Ready for the day"), (271060063, "Ready for a challenge"),
    (88160048, "No score"),
    # Weather conditions, by the condition codes that name them
    (972795571, "Unknown"), (626169085, "Sunny"), (693278205, "Mostly sunny"), (760387325, "Partly sunny"),
    (827496445, "Intermittent clouds"), (894605565, "Hazy sunshine"), (961714685, "Mostly cloudy"),
    (1028823805, "Cloudy"), (22191101, "Overcast"), (626496766, "Fog"), (693605886, "Showers"),
    (760715006, "Cloudy, showers"), (827824126, "Sun and showers"), (894933246, "Thunderstorms"),
    (962042366, "Cloudy, storms"), (1029151486, "Sun and storms"), (22518782, "Rain"), (89627902, "Flurries"),
    (559715327, "Cloudy, flurries"), (626824447, "Sun and flurries"), (693933567, "Snow"),
    (761042687, "Cloudy, snow"), (828151807, "Ice"), (895260927, "Sleet"), (962370047, "Freezing rain"),
    (89955583, "Rain and snow"), (560043008, "Hot"), (627152128, "Cold"), (694261248, "Windy"),
    (761370368, "Clear"), (828479488, "Mostly clear"), (895588608, "Partly cloudy"),
    (962697728, "Intermittent clouds"), (1029806848, "Hazy moonlight"), (23174144, "Mostly cloudy"),
    (90283264, "Cloudy, showers"), (560370689, "Clouds and showers"), (627479809, "Clouds and storms"),
    (694588929, "Cloudy, storms"), (761698049, "Cloudy, flurries"), (828807169, "Cloudy, snow"),
]

# The words the tray's views, the edit view and the no-clock page name.
TRAY_NAMED = [
    ("_WGT_TITLE", "Widgets"), ("_WGT_FTU_TEXT", "Your day at a glance"), ("_WGT_GET_STARTED", "Get started"),
    ("_WGT_MANAGE", "Manage widgets"), ("_WGT_NO_WIDGETS", "No widgets"), ("_WGT_LOG", "Log"),
    ("_WGT_ADD_TILES", "Add tiles"), ("_WGT_RELAX", "Relax"), ("_WGT_RELAX_TEXT", "Breathe for a minute"),
    ("_WGT_STRESS", "Stress"), ("_WGT_QUICK_SCAN", "Quick scan"), ("_WGT_GUIDED_SCAN", "Guided scan"),
    ("_WGT_WEATHER_EMPTY", "No weather yet"), ("_WGT_NEEDS_SYNC", "Sync your phone"),
    ("_WGT_PERMISSIONS", "Allow weather on your phone"), ("_WGT_ADVANCED", "Health"),
    ("_WGT_ACTIVE_ZONE", "Active zone minutes"), ("_WGT_STEPS", "Steps"), ("_WGT_FLOORS", "Floors"),
    ("_WGT_DISTANCE", "Distance"), ("_WGT_CALORIES", "Calories"), ("_WGT_HEART_RATE", "Heart rate"),
    ("_WGT_HOURLY", "Hourly activity"), ("_WGT_EXERCISE", "Exercise"), ("_WGT_FOOD", "Food"), ("_WGT_SLEEP", "Sleep"),
    ("_WGT_CYCLE", "Cycle"), ("_WGT_READINESS", "Readiness"), ("_WGT_WATER", "Water"), ("_WGT_WEIGHT", "Weight"),
    ("_WGT_NOT_ACTIVE", "Not active"),
    # The widgets' settings views
    ("_WGT_SHOW_IN_TRAY", "Show in tray"), ("_WGT_NO_TILES_SHOWN", "No tiles shown"),
    ("_WGT_NO_ENTRY_SHOWN", "No scan shown"), ("_WGT_CURRENT_ONLY", "Current weather"),
    ("_WGT_HOURLY_FORECAST", "Hourly forecast"), ("_WGT_MORE_LOCATIONS", "More locations"),
    ("_NO_CLOCK_TITLE", "No clock face"), ("_NO_CLOCK_TEXT", "is installed"),
]
